// The term bank subsystem in one include: signature, bank, constructors,
// predicates and printers.
#pragma once

#include "terms/signature.h"
#include "terms/term_api.h"
#include "terms/term_bank.h"
#include "terms/term_print.h"
