// The tableau: rows, the column index, the external-variable sets,
// substitution and the dumps.
#include "cl_test_support.h"

namespace {

// Each test gets fresh variables x, y, z, a slack variable s and an empty tableau t, so no rows,
// columns or set entries carry over between tests.
class ClTableauTest : public ::testing::Test {
protected:
    ClFloatVariable xv{"x"}, yv{"y"}, zv{"z"};
    ClSlackVariable sv{1, "s"};
    ClVariable x{&xv}, y{&yv}, z{&zv}, s{&sv};
    ClTableau t;
};

// The row x = 3 + 2y - s puts x into the columns of both y and s. Only y is recorded as an
// external parametric variable, which is why epvars is 1 while cols is 2.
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

    // RemoveRow returns the same pointer that AddRow was given and drops every column and set
    // entry made for x. The caller then owns the expression and must delete it.
    ClLinearExpression *back = t.RemoveRow(x);
    EXPECT_EQ(back, e);
    EXPECT_TRUE(t.Columns().empty());
    EXPECT_TRUE(t.ExternalParametricVars().empty());
    EXPECT_TRUE(t.ExternalBasicVars().empty());
    // Once the row is gone, a second removal finds nothing and yields nullptr.
    EXPECT_EQ(t.RemoveRow(x), nullptr);
    delete back;
}

// With x = 1 + y, removing or eliminating the absent z leaves the dump unchanged. Removing the
// column of y strips y's term from x's row, leaving only the constant 1.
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
    // Substituting y = 4 + z gives 3 - 2(4 + z) = -5 - 2z. The negative constant on s's row puts s
    // into the infeasible rows, and z takes over y's column and parametric entry.
    t.EliminateVariable(y, e);
    EXPECT_EQ(printed(*t.RowExpression(s)), "-5 + -2*[z:0]");
    EXPECT_TRUE(t.InfeasibleRows().contains(s));
    EXPECT_TRUE(t.Columns().at(z).contains(s));
    EXPECT_FALSE(t.HasColumn(y));
    EXPECT_FALSE(t.ExternalParametricVars().contains(y));
    EXPECT_TRUE(t.ExternalParametricVars().contains(z));
    // Removing the row also clears its infeasible-row entry.
    delete t.RemoveRow(s);
    EXPECT_TRUE(t.InfeasibleRows().empty());
}

TEST_F(ClTableauTest, ReportsFromExpressionsMaintainColumns) {
    auto *e = new ClLinearExpression(Q(0));
    t.AddRow(x, e);
    // Passing the subject x and the tableau lets the expression report each added or dropped term
    // to t's column index.
    e->AddVariable(y, Q(2), x, t);
    EXPECT_TRUE(t.Columns().at(y).contains(x));
    EXPECT_TRUE(t.ExternalParametricVars().contains(y));
    ClLinearExpression more(Q(1));
    more.AddVariable(y, Q(-1)).AddVariable(z, Q(1)).AddVariable(s, Q(1));
    // Adding 2*(1 - y + z + s) to 2y gives the y coefficient 2 - 2 = 0, so the tableau drops y's
    // column and its parametric record.
    e->AddExpression(more, Q(2), x, t);  // y cancels, z and s appear
    EXPECT_EQ(printed(*e), "2 + 2*[z:0] + 2*[s1:slack]");
    EXPECT_FALSE(t.HasColumn(y));
    EXPECT_FALSE(t.ExternalParametricVars().contains(y));
    EXPECT_TRUE(t.Columns().at(z).contains(x));
    EXPECT_TRUE(t.Columns().at(s).contains(x));
}

// Two tableaus over the same variables: each answers from its own rows and
// columns whichever of them recorded a variable last, through every change.
TEST_F(ClTableauTest, TableausSharingVariablesKeepTheirOwnRowsAndColumns) {
    ClTableau u;
    auto *tx = new ClLinearExpression(y, Q(2), Q(1));
    t.AddRow(x, tx);
    auto *uy = new ClLinearExpression(x, Q(3), Q(5));
    u.AddRow(y, uy);  // u records x and y after t did
    auto *tz = new ClLinearExpression(y, Q(-1), Q(0));
    t.AddRow(z, tz);  // t records y again
    struct Case {
        const ClTableau *tab;
        ClVariable v;
        const ClLinearExpression *row;
        std::size_t column;  // members of v's column, 0 for none
    };
    // For each case, the row pointer, IsBasicVar, the column size (0 when ColumnOf returns null)
    // and HasColumn must all agree.
    auto check = [](const std::vector<Case> &cases, const char *when) {
        for (const Case &c : cases) {
            EXPECT_EQ(c.tab->RowExpression(c.v), c.row) << when << " " << c.v;
            EXPECT_EQ(c.tab->IsBasicVar(c.v), c.row != nullptr) << when << " " << c.v;
            const ClColumn *col = c.tab->ColumnOf(c.v);
            EXPECT_EQ(col ? col->size() : 0u, c.column) << when << " " << c.v;
            EXPECT_EQ(c.tab->HasColumn(c.v), c.column != 0) << when << " " << c.v;
        }
    };
    // The column of y in t holds both x and z, so its size is 2. In u, x's column holds only y.
    check({{&t, x, tx, 0}, {&t, y, nullptr, 2}, {&t, z, tz, 0}}, "after the additions");
    check({{&u, x, nullptr, 1}, {&u, y, uy, 0}, {&u, z, nullptr, 0}}, "after the additions");

    // Replacing y by s moves t's x and z rows into s's column. Tableau u keeps its own rows and
    // columns unchanged.
    t.EliminateVariable(y, ClLinearExpression(s, Q(1), Q(0)));  // t only
    check({{&t, x, tx, 0}, {&t, y, nullptr, 0}, {&t, s, nullptr, 2}}, "after the elimination in t");
    check({{&u, x, nullptr, 1}, {&u, y, uy, 0}, {&u, s, nullptr, 0}}, "after the elimination in t");

    // Deleting u's only row leaves u with no rows and no columns.
    delete u.RemoveRow(y);
    check({{&t, x, tx, 0}, {&t, s, nullptr, 2}, {&u, x, nullptr, 0}, {&u, y, nullptr, 0}}, "after the removal in u");

    // A tableau made after u is gone finds nothing of u's.
    {
        ClTableau gone;
        gone.AddRow(s, new ClLinearExpression(Q(7)));
    }
    // The new tableau w starts empty, even though the tableau named gone recorded s and then
    // ended.
    ClTableau w;
    check({{&w, s, nullptr, 0}, {&w, x, nullptr, 0}, {&t, s, nullptr, 2}, {&t, x, tx, 0}}, "after a tableau ended");
}

TEST_F(ClTableauTest, DumpListsRowsColumnsAndSetsInCreationOrder) {
    // Because s is a slack variable, it does not appear in either external set, so only x is
    // listed as basic.
    t.AddRow(x, new ClLinearExpression(s, Q(1), Q(1)));
    std::ostringstream ext;
    t.PrintExternalVariables(ext);
    EXPECT_EQ(ext.str(), "Parametric: \nBasic: [x:0] \n");
    EXPECT_EQ(printed(t),
              "Tableau:\n[x:0] <-=-> 1 + 1*[s1:slack]\n\nColumns:\n[s1:slack] -> { [x:0] }\n\n"
              "Infeasible rows: {  }\nExternal basic variables: { [x:0] }\nExternal parametric variables: {  }\n");
}

}  // namespace
