// Exact decimal arithmetic inside SQLite. Numbers of more than 18 digits are
// stored as text, which SQLite's own arithmetic would turn into floating
// point; statements on such numbers call these functions instead. Values go
// in and come out in the stored form (INTEGER up to 18 digits, else text).
#ifndef TARN_HOSTSERVER_DATABASE_DECIMAL_FUNCTIONS_H
#define TARN_HOSTSERVER_DATABASE_DECIMAL_FUNCTIONS_H

#include <sqlite3.h>

namespace tarn::host::db {

// Digits an intermediate result may have: two 31-digit operands multiplied.
constexpr int kMaxIntermediateDigits = 63;

// Scalars: dec_add(a, b), dec_sub(a, b), dec_mul(a, b), dec_div(a, b, k)
// (a * 10^k / b, truncated; NULL when b is 0), dec_neg(a), dec_abs(a),
// dec_shift(a, k), dec_cmp(a, b) (-1, 0, 1), dec_key(a) (a text that sorts
// as the numbers do), dec_text(a, scale) ("-12.50"), dec_digits(a, n) (n
// digits of |a|, zero-padded). Summaries: dec_sum(a), dec_avg(a, k) (the
// mean times 10^k, truncated), dec_max(a), dec_min(a). A NULL argument gives
// NULL; summaries skip NULLs.
void register_decimal_functions(sqlite3 *db);

}  // namespace tarn::host::db

#endif
