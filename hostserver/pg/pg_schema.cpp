/*
 * Builds the SQL script of the server's own schema and runs it in one transaction. The pieces are
 * joined in the order they need each other: the schema, dec_fit, the tables and functions of
 * kFunctions, then host_key. PostgreSQL checks the body of an SQL function as it is created, so
 * dec_fit must exist before dec_add, and pow10 before dec_shift. Tables are made only if absent
 * and functions are replaced, so a later run keeps the rows. Decimals are unscaled: dec_div(10, 3,
 * 2) shifts 10 to 1000 and cuts the quotient to 333, which stands for 3.33.
 */
#include "pg_schema.h"

#include "charset.h"
#include "decimal_functions.h"
#include "host_text.h"

namespace tarn::host::pg {

// Only CREATE SCHEMA takes the name from here. The function texts below and the search path set by
// PgSession::open spell it out, so a new name has to be put in all of them.
const char kOwnSchema[] = "tarnhost";

namespace {

// Numbers arrive unscaled, as the SQLite catalogue stores them, so that the
// translation is the same on both: the functions of decimal_functions.cpp
// over NUMERIC, whose arithmetic is exact. Dates and times are ISO text.
const char kFunctions[] = R"SQL(
CREATE TABLE IF NOT EXISTS tarnhost.libraries(
  schema_name text PRIMARY KEY, portion integer NOT NULL, position bigserial);
CREATE TABLE IF NOT EXISTS tarnhost.files(
  schema_name text NOT NULL, table_name text NOT NULL, source boolean NOT NULL, text text NOT NULL,
  owner text NOT NULL, PRIMARY KEY (schema_name, table_name));
CREATE TABLE IF NOT EXISTS tarnhost.fields(
  schema_name text NOT NULL, table_name text NOT NULL, pos integer NOT NULL, column_name text NOT NULL,
  name text NOT NULL, type integer NOT NULL, length integer NOT NULL, digits integer NOT NULL,
  scale integer NOT NULL, varying boolean NOT NULL, nullable boolean NOT NULL, text text NOT NULL,
  PRIMARY KEY (schema_name, table_name, pos));
CREATE TABLE IF NOT EXISTS tarnhost.members(
  id bigserial PRIMARY KEY, schema_name text NOT NULL, table_name text NOT NULL, name text NOT NULL,
  text text NOT NULL, created text NOT NULL, UNIQUE (schema_name, table_name, name));
CREATE TABLE IF NOT EXISTS tarnhost.authorities(
  object text NOT NULL, usr text NOT NULL, authority text NOT NULL, PRIMARY KEY (object, usr));
CREATE TABLE IF NOT EXISTS tarnhost.names(
  kind text NOT NULL, parent text NOT NULL, sql_name text NOT NULL, host_name text NOT NULL,
  PRIMARY KEY (kind, parent, sql_name), UNIQUE (kind, parent, host_name));
CREATE OR REPLACE FUNCTION tarnhost.pow10(k integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT ('1' || repeat('0', k))::numeric $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_add(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT tarnhost.dec_fit(a + b) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_sub(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT tarnhost.dec_fit(a - b) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_mul(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT tarnhost.dec_fit(a * b) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_shift(a numeric, k integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS
  $$ SELECT tarnhost.dec_fit(CASE WHEN k >= 0 THEN a * tarnhost.pow10(k) ELSE div(a, tarnhost.pow10(-k)) END) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_div(a numeric, b numeric, k integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS
  $$ SELECT CASE WHEN b = 0 THEN NULL ELSE tarnhost.dec_fit(div(tarnhost.dec_shift(a, k), b)) END $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_neg(a numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT -a $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_abs(a numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT abs(a) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_cmp(a numeric, b numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT sign(a - b)::integer $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_key(a numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_digits(a numeric, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT right(repeat('0', n) || abs(a)::text, n) $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_text(a numeric, s integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN a < 0 THEN '-' ELSE '' END ||
    CASE WHEN s <= 0 THEN abs(a)::text
    ELSE left(d, length(d) - s) || '.' || right(d, s) END
  FROM (SELECT CASE WHEN length(abs(a)::text) <= s THEN repeat('0', s - length(abs(a)::text) + 1) || abs(a)::text
               ELSE abs(a)::text END AS d) AS padded $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_avg_step(state numeric[], a numeric, k integer) RETURNS numeric[]
  LANGUAGE sql IMMUTABLE AS
  $$ SELECT CASE WHEN a IS NULL THEN state ELSE ARRAY[state[1] + a, state[2] + 1, k] END $$;
CREATE OR REPLACE FUNCTION tarnhost.dec_avg_final(state numeric[]) RETURNS numeric
  LANGUAGE sql IMMUTABLE AS
  $$ SELECT CASE WHEN state[2] = 0 THEN NULL ELSE div(tarnhost.dec_shift(state[1], state[3]::integer), state[2]) END $$;
CREATE OR REPLACE AGGREGATE tarnhost.dec_sum(numeric) (SFUNC = numeric_add, STYPE = numeric);
CREATE OR REPLACE AGGREGATE tarnhost.dec_max(numeric) (SFUNC = numeric_larger, STYPE = numeric);
CREATE OR REPLACE AGGREGATE tarnhost.dec_min(numeric) (SFUNC = numeric_smaller, STYPE = numeric);
CREATE OR REPLACE AGGREGATE tarnhost.dec_avg(numeric, integer)
  (SFUNC = tarnhost.dec_avg_step, STYPE = numeric[], FINALFUNC = tarnhost.dec_avg_final, INITCOND = '{0,0,0}');
CREATE OR REPLACE FUNCTION tarnhost.host_like(a text, p text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a LIKE p ESCAPE '' $$;
CREATE OR REPLACE FUNCTION tarnhost.substr(a text, f numeric, n numeric) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT pg_catalog.substr(a, f::integer, n::integer) $$;
CREATE OR REPLACE FUNCTION tarnhost.substr(a text, f numeric) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT pg_catalog.substr(a, f::integer) $$;
CREATE OR REPLACE FUNCTION tarnhost.substr(a bytea, f numeric, n numeric) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT pg_catalog.substr(a, f::integer, n::integer) $$;
CREATE OR REPLACE FUNCTION tarnhost.substr(a bytea, f numeric) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT pg_catalog.substr(a, f::integer) $$;
CREATE OR REPLACE FUNCTION tarnhost.host_date_of_days(n numeric) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT to_char(date '0001-01-01' + (n - 1)::integer, 'YYYY-MM-DD') $$;
CREATE OR REPLACE FUNCTION tarnhost.host_days(d text) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT (to_date(pg_catalog.substr(d, 1, 10), 'YYYY-MM-DD') - date '0001-01-01' + 1)::numeric $$;
CREATE OR REPLACE FUNCTION tarnhost.host_date(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN RETURN to_char(t::date, 'YYYY-MM-DD'); EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE OR REPLACE FUNCTION tarnhost.host_time(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN RETURN to_char(t::time, 'HH24:MI:SS'); EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE OR REPLACE FUNCTION tarnhost.host_timestamp(t text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN RETURN to_char(t::timestamp, 'YYYY-MM-DD HH24:MI:SS.US'); EXCEPTION WHEN others THEN RETURN NULL; END $$;
)SQL";

// dec_fit(numeric): the value, or the host's error when it has more digits
// than a result on the way may have (as decimal_functions.cpp has it).
std::string dec_fit_function() {
  // The limit is written into the function's text, so a changed constant reaches a database only
  // when ensure_own_schema next replaces the function there.
  const std::string most = std::to_string(db::kMaxIntermediateDigits);
  // Only digits before the decimal point count, and the sign does not: -1234.5 is taken as 1234
  // and has four. Zero counts as one digit, and a null comes back as null because the function is
  // STRICT. The message starts with IWS, which is how pg_error_text knows it as a finished host
  // message and passes it on unchanged.
  return "CREATE OR REPLACE FUNCTION tarnhost.dec_fit(a numeric) RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS"
         " $f$ BEGIN IF length(trunc(abs(a))::text) > " +
         most + " THEN RAISE EXCEPTION 'IWS9841 Arithmetic overflow: an intermediate result has more than " + most +
         " digits.' USING ERRCODE = '22003'; END IF; RETURN a; END $f$;";
}

// host_key(text): a text whose order (collation "C", bytewise) is the
// host's, as host_compare has it: each character of the PC's character set
// becomes U+0100 plus its EBCDIC code (two bytes of UTF-8 each, in code
// order), trailing blanks dropped for the blank padding.
std::string host_key_function() {
  // The two arguments of translate: the nth character of from is replaced by the nth character of
  // to. Both must grow by exactly one character in each round, or every later pair would be
  // shifted.
  std::string from, to;
  // Starts at 1 because a PostgreSQL text cannot hold the character zero.
  for (int c = 1; c < 256; ++c) {
    from += db::ansi_to_utf8(std::string(1, static_cast<char>(c)));
    // Adding 0x100 keeps every code in the range 0x100 to 0x1FF, which UTF-8 writes in two bytes,
    // so comparing bytes compares codes. The letter A, 0xC1 in EBCDIC, becomes 0x1C1 and the bytes
    // C7 81; the digit 1, 0xF1, becomes 0x1F1 and C7 B1. A therefore sorts before 1, as on the
    // host and unlike in ASCII.
    const unsigned code = 0x100 + charset::kAnsiToEbcdic[c];
    // The shift binds tighter than the or: the first byte takes the bits above the low six and
    // lies between 0xC4 and 0xC7.
    to += static_cast<char>(0xC0 | code >> 6);
    to += static_cast<char>(0x80 | (code & 0x3F));
  }
  // Blanks are trimmed before the translation, since afterwards they are no longer the character
  // rtrim looks for. Dollar quoting lets the quote and the backslash stand in from as they are.
  // The collation is part of the result, so that a comparison of keys goes by bytes whatever the
  // database's default collation is.
  return "CREATE OR REPLACE FUNCTION tarnhost.host_key(a text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS"
         " $f$ SELECT translate(rtrim(a, ' '), $k$" +
         from + "$k$, $k$" + to + "$k$) COLLATE \"C\" $f$;";
}

}  // namespace

void ensure_own_schema(PgConn &conn) {
  try {
    // The advisory lock comes before the first CREATE, because two servers creating the same
    // objects at once can fail even with IF NOT EXISTS. It belongs to the transaction and is
    // released by COMMIT or ROLLBACK. The message level is raised for this transaction only, which
    // keeps back the notices about objects that already exist.
    conn.exec_script(
        std::string("BEGIN; SET LOCAL client_min_messages = warning; SELECT pg_advisory_xact_lock(2151931);"
                    " CREATE SCHEMA IF NOT EXISTS ") +
        kOwnSchema + ";" + dec_fit_function() + kFunctions + host_key_function() + "COMMIT;");
  } catch (const PgError &e) {
    // A role that may not renew the schema uses it as it stands.
    conn.exec_script("ROLLBACK");
    // The ROLLBACK above has to come first, as a failed transaction accepts no further query.
    // 42501 is the SQLSTATE for a missing privilege. Only then is the table of names looked up,
    // and its presence is taken as the sign that the schema was set up before; to_regclass gives
    // null for a table that does not exist. In any other case the first error goes on to the
    // caller.
    if (e.sqlstate != "42501" || conn.exec("SELECT to_regclass('tarnhost.names') IS NOT NULL").text(0, 0) != "t") throw;
  }
}

}  // namespace tarn::host::pg
