/*
 * Registers SQL functions that let SQLite compute on numbers as exact Decimal values. A scalar
 * call goes through the scalar template, which answers NULL for a NULL argument, and then to a
 * small function that reads its arguments with arg and places and applies the arithmetic of
 * decimal.h. Numbers return through result, which enforces the digit limit, and texts through
 * result_text, which does not. Summaries gather a Summary row by row and turn it into a result in
 * summary_final. register_decimal_functions must run on a connection before statements using these
 * names are prepared there.
 */
#include "decimal_functions.h"

#include <string>

#include "decimal.h"
#include "record_codec.h"

namespace tarn::host::db {
namespace {

bool any_null(int argc, sqlite3_value **argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// Returns a number in its stored form, or an SQL error when it has more than 63 digits. The limit
// is tested on the finished value only, so a sum may exceed it between rows and still succeed.
void result(sqlite3_context *ctx, const Decimal &d) {
  if (static_cast<int>(d.digits.size()) > kMaxIntermediateDigits) {
    sqlite3_result_error(ctx,
                         ("IWS9841 Arithmetic overflow: an intermediate result has more than " +
                          std::to_string(kMaxIntermediateDigits) + " digits.")
                             .c_str(),
                         -1);
    return;
  }
  const SqlValue v = number_value(d);
  if (v.kind == SqlValue::kInt)
    sqlite3_result_int64(ctx, v.i);
  else
    sqlite3_result_text(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
}

void result_text(sqlite3_context *ctx, const std::string &s) {
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// A scalar of Decimals: F(ctx, argv) after the NULL check.
template <void (*F)(sqlite3_context *, sqlite3_value **)>
void scalar(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (any_null(argc, argv)) return sqlite3_result_null(ctx);
  F(ctx, argv);
}

// Operands go through value_decimal, so INTEGER and text forms can be mixed in one call.
Decimal arg(sqlite3_value **argv, int i) { return value_decimal(argv[i]); }
int places(sqlite3_value **argv, int i) { return sqlite3_value_int(argv[i]); }

void add_f(sqlite3_context *c, sqlite3_value **v) { result(c, add(arg(v, 0), arg(v, 1))); }
void sub_f(sqlite3_context *c, sqlite3_value **v) { result(c, subtract(arg(v, 0), arg(v, 1))); }
void mul_f(sqlite3_context *c, sqlite3_value **v) { result(c, multiply(arg(v, 0), arg(v, 1))); }
void div_f(sqlite3_context *c, sqlite3_value **v) {
  const Decimal divisor = arg(v, 1);
  if (divisor.is_zero()) return sqlite3_result_null(c);
  // The dividend is scaled before the division, because divide drops the fraction: 1 / 3 with k =
  // 2 becomes 100 / 3 = 33, while dividing first would give 0.
  result(c, divide(shift(arg(v, 0), places(v, 2)), divisor));
}
void neg_f(sqlite3_context *c, sqlite3_value **v) { result(c, negate(arg(v, 0))); }
void abs_f(sqlite3_context *c, sqlite3_value **v) {
  Decimal d = arg(v, 0);
  d.negative = false;
  result(c, d);
}
void shift_f(sqlite3_context *c, sqlite3_value **v) { result(c, shift(arg(v, 0), places(v, 1))); }
void cmp_f(sqlite3_context *c, sqlite3_value **v) { sqlite3_result_int(c, compare(arg(v, 0), arg(v, 1))); }
void key_f(sqlite3_context *c, sqlite3_value **v) {
  // Sign first ("0" below zero), then the digits zero-padded; below zero
  // each digit is complemented so that larger magnitudes sort first.
  const Decimal d = arg(v, 0);
  std::string key(1, d.negative ? '0' : '1');
  // The fixed width of 64 digits makes text order equal numeric order. For example, -12 ends in 87
  // and -13 in 86 after complementing, so -13 sorts first.
  std::string digits = std::string(kMaxIntermediateDigits + 1 - d.digits.size(), '0') + d.digits;
  if (d.negative)
    for (char &ch : digits) ch = static_cast<char>('9' - (ch - '0'));
  result_text(c, key + digits);
}
void text_f(sqlite3_context *c, sqlite3_value **v) { result_text(c, format_fixed(arg(v, 0), places(v, 1))); }
void digits_f(sqlite3_context *c, sqlite3_value **v) {
  const Decimal d = arg(v, 0);
  const size_t n = static_cast<size_t>(places(v, 1));
  // Keeps the low-order digits and drops the sign: 12345 gives "345" for n = 3 and "0012345" for n
  // = 7.
  result_text(c, d.digits.size() >= n ? d.digits.substr(d.digits.size() - n)
                                      : std::string(n - d.digits.size(), '0') + d.digits);
}

// Summaries keep their state on the heap; the context holds the pointer,
// and the final call (which SQLite also makes when a statement is abandoned)
// frees it.
struct Summary {
  Decimal value;
  int64_t count = 0;
  int shift = 0;  // dec_avg: its second argument
};

// SQLite's aggregate memory starts zeroed and is released without running a destructor, so it
// holds only a pointer; Summary owns a string and needs new and delete. With create false, nothing
// is allocated and the answer is null if no step created a state.
Summary *summary(sqlite3_context *ctx, bool create) {
  auto **slot = static_cast<Summary **>(sqlite3_aggregate_context(ctx, create ? sizeof(Summary *) : 0));
  if (!slot) return nullptr;
  if (!*slot && create) *slot = new Summary;
  return *slot;
}

void sum_step(Summary &s, const Decimal &d) { s.value = add(s.value, d); }
void max_step(Summary &s, const Decimal &d) {
  // The count test makes the first value win whatever its sign; compared with the initial 0, a
  // maximum over -5 and -3 would come out as 0.
  if (s.count == 0 || compare(d, s.value) > 0) s.value = d;
}
void min_step(Summary &s, const Decimal &d) {
  if (s.count == 0 || compare(d, s.value) < 0) s.value = d;
}

template <void (*Step)(Summary &, const Decimal &)>
void summary_step(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  // A NULL leaves no trace, so dec_avg divides by the number of values that are not NULL.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  Summary *s = summary(ctx, true);
  if (!s) return sqlite3_result_error_nomem(ctx);
  Step(*s, value_decimal(argv[0]));
  if (argc > 1) s->shift = sqlite3_value_int(argv[1]);
  // Counted after Step, since max_step and min_step recognise the first value by a count of 0.
  ++s->count;
}

// Ends a summary: without any counted value the result is NULL. For an average, a sum of 10 over 4
// rows with k = 2 gives 1000 / 4 = 250. The state is deleted last because the result is computed
// from it.
template <bool Average>
void summary_final(sqlite3_context *ctx) {
  Summary *s = summary(ctx, false);
  if (!s || s->count == 0)
    sqlite3_result_null(ctx);
  else if (Average)
    result(ctx, divide(shift(s->value, s->shift), Decimal::from_int(s->count)));
  else
    result(ctx, s->value);
  delete s;
}

}  // namespace

void register_decimal_functions(sqlite3 *db) {
  struct Scalar {
    const char *name;
    // Must cover the highest argument index the function reads; SQLite rejects calls with another
    // number of arguments.
    int args;
    void (*f)(sqlite3_context *, int, sqlite3_value **);
  };
  static const Scalar kScalars[] = {
      {"dec_add", 2, scalar<add_f>},     {"dec_sub", 2, scalar<sub_f>},       {"dec_mul", 2, scalar<mul_f>},
      {"dec_div", 3, scalar<div_f>},     {"dec_neg", 1, scalar<neg_f>},       {"dec_abs", 1, scalar<abs_f>},
      {"dec_shift", 2, scalar<shift_f>}, {"dec_cmp", 2, scalar<cmp_f>},       {"dec_key", 1, scalar<key_f>},
      {"dec_text", 2, scalar<text_f>},   {"dec_digits", 2, scalar<digits_f>},
  };
  // Deterministic promises equal results for equal arguments, which lets SQLite reuse a result and
  // accept the scalars in index expressions.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (const Scalar &f : kScalars) sqlite3_create_function(db, f.name, f.args, flags, nullptr, f.f, nullptr, nullptr);
  sqlite3_create_function(db, "dec_sum", 1, flags, nullptr, nullptr, summary_step<sum_step>, summary_final<false>);
  sqlite3_create_function(db, "dec_avg", 2, flags, nullptr, nullptr, summary_step<sum_step>, summary_final<true>);
  sqlite3_create_function(db, "dec_max", 1, flags, nullptr, nullptr, summary_step<max_step>, summary_final<false>);
  sqlite3_create_function(db, "dec_min", 1, flags, nullptr, nullptr, summary_step<min_step>, summary_final<false>);
}

}  // namespace tarn::host::db
