// The exact simplex classes in one include: exceptions, variables,
// strengths, linear expressions, constraints, the tableau and the solver.
#pragma once

#include "simplex/cl_constraint.h"
#include "simplex/cl_errors.h"
#include "simplex/cl_linear_expression.h"
#include "simplex/cl_simplex_solver.h"
#include "simplex/cl_solver.h"
#include "simplex/cl_strength.h"
#include "simplex/cl_tableau.h"
#include "simplex/cl_variable.h"
