// Type codes of terms and numbers: an unsigned 32-bit code. A word type is
// TB_WORD plus its width (1 to 65535) in the low 16 bits. Code 0 marks the
// untyped generic operators.
#pragma once

#include <cstdint>

typedef std::uint32_t tb_type;

constexpr tb_type TB_UNTYPED = 0;
constexpr tb_type TB_BOOLEAN = 0x10000;
constexpr tb_type TB_INT = 0x20000;
constexpr tb_type TB_REAL = 0x40000;
constexpr tb_type TB_WORD = 0x80000;
constexpr tb_type TB_OBJECT = 0x100000;
constexpr unsigned TB_WORD_MAX_WIDTH = 65535;

inline bool tb_is_word_type(tb_type t) { return (t >> 16) == 0x0008; }
inline unsigned tb_word_width(tb_type t) { return t & 0xFFFFu; }
