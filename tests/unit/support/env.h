// Settings of a test run read from the environment (seed counts of the
// property tests and the like).
#pragma once

#include <cstdlib>

// The environment variable `name` as a whole number; `fallback` when it is
// unset or empty.
inline long env_long(const char *name, long fallback) {
    const char *s = std::getenv(name);
    if (s == nullptr || *s == '\0') return fallback;
    return std::strtol(s, nullptr, 10);
}
