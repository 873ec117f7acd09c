// Forces an arithmetic's operation inline into the cores' loops, where a call apiece costs as
// much as the operation itself.
#pragma once

#if defined(__GNUC__)
#define ARITHMETIC_INLINE [[gnu::always_inline]]
#else
#define ARITHMETIC_INLINE
#endif
