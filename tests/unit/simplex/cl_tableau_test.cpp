// The tableau: rows, the column index, the external-variable sets,
// substitution and the dumps.
#include "cl_test_support.h"

namespace {

class ClTableauTest : public ::testing::Test {
protected:
    ClFloatVariable xv{"x"}, yv{"y"}, zv{"z"};
    ClSlackVariable sv{1, "s"};
    ClVariable x{&xv}, y{&yv}, z{&zv}, s{&sv};
    ClTableau t;
};

TEST_F(ClTableauTest, AddRowAndRemoveRowKeepTheIndex) {
    auto *e = new ClLinearExpression(Q(3));
    e->AddVariable(y, Q(2)).AddVariable(s, Q(-1));
    t.AddRow(x, e);
    EXPECT_EQ(printed(t.Columns().at(y)), "{ [x:0] }");
    EXPECT_EQ(printed(t.Columns().at(s)), "{ [x:0] }");
    EXPECT_TRUE(t.ExternalParametricVars().contains(y));
    EXPECT_TRUE(t.ExternalBasicVars().contains(x));
    std::ostringstream info;
    t.PrintInternalInfo(info);
    EXPECT_EQ(info.str(), "ncns:0; cols:2; infrows:0; ebvars:1; epvars:1");

    ClLinearExpression *back = t.RemoveRow(x);
    EXPECT_EQ(back, e);
    EXPECT_TRUE(t.Columns().empty());
    EXPECT_TRUE(t.ExternalParametricVars().empty());
    EXPECT_TRUE(t.ExternalBasicVars().empty());
    EXPECT_EQ(t.RemoveRow(x), nullptr);
    delete back;
}

TEST_F(ClTableauTest, ColumnOperationsOnAnAbsentColumnChangeNothing) {
    t.AddRow(x, new ClLinearExpression(y, Q(1), Q(1)));
    std::string before = printed(t);
    EXPECT_EQ(t.RemoveColumn(z), z);
    t.EliminateVariable(z, ClLinearExpression(Q(4)));
    EXPECT_EQ(printed(t), before);
    t.RemoveColumn(y);
    EXPECT_EQ(printed(*t.RowExpression(x)), "1");
    EXPECT_FALSE(t.HasColumn(y));
    EXPECT_FALSE(t.ExternalParametricVars().contains(y));
}

TEST_F(ClTableauTest, EliminationSubstitutesAndFlagsInfeasibleRows) {
    // s = 3 - 2y for the sign-restricted s, then y := 4 + z.
    t.AddRow(s, new ClLinearExpression(y, Q(-2), Q(3)));
    ClLinearExpression e(z, Q(1), Q(4));
    t.EliminateVariable(y, e);
    EXPECT_EQ(printed(*t.RowExpression(s)), "-5 + -2*[z:0]");
    EXPECT_TRUE(t.InfeasibleRows().contains(s));
    EXPECT_TRUE(t.Columns().at(z).contains(s));
    EXPECT_FALSE(t.HasColumn(y));
    EXPECT_FALSE(t.ExternalParametricVars().contains(y));
    EXPECT_TRUE(t.ExternalParametricVars().contains(z));
    delete t.RemoveRow(s);
    EXPECT_TRUE(t.InfeasibleRows().empty());
}

TEST_F(ClTableauTest, ReportsFromExpressionsMaintainColumns) {
    auto *e = new ClLinearExpression(Q(0));
    t.AddRow(x, e);
    e->AddVariable(y, Q(2), x, t);
    EXPECT_TRUE(t.Columns().at(y).contains(x));
    EXPECT_TRUE(t.ExternalParametricVars().contains(y));
    ClLinearExpression more(Q(1));
    more.AddVariable(y, Q(-1)).AddVariable(z, Q(1)).AddVariable(s, Q(1));
    e->AddExpression(more, Q(2), x, t);  // y cancels, z and s appear
    EXPECT_EQ(printed(*e), "2 + 2*[z:0] + 2*[s1:slack]");
    EXPECT_FALSE(t.HasColumn(y));
    EXPECT_FALSE(t.ExternalParametricVars().contains(y));
    EXPECT_TRUE(t.Columns().at(z).contains(x));
    EXPECT_TRUE(t.Columns().at(s).contains(x));
}

TEST_F(ClTableauTest, DumpListsRowsColumnsAndSetsInCreationOrder) {
    t.AddRow(x, new ClLinearExpression(s, Q(1), Q(1)));
    std::ostringstream ext;
    t.PrintExternalVariables(ext);
    EXPECT_EQ(ext.str(), "Parametric: \nBasic: [x:0] \n");
    EXPECT_EQ(printed(t),
              "Tableau:\n[x:0] <-=-> 1 + 1*[s1:slack]\n\nColumns:\n[s1:slack] -> { [x:0] }\n\n"
              "Infeasible rows: {  }\nExternal basic variables: { [x:0] }\nExternal parametric variables: {  }\n");
}

}  // namespace
