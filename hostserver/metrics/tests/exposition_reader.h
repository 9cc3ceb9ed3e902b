// A strict reader of the Prometheus text exposition format (version 0.0.4)
// for the tests: every line must be a well-formed comment, HELP, TYPE or
// sample; a family's TYPE comes before its samples, which stand together;
// no series appears twice; a counter is never negative.
#ifndef TARN_HOSTSERVER_METRICS_TESTS_EXPOSITION_READER_H
#define TARN_HOSTSERVER_METRICS_TESTS_EXPOSITION_READER_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace tarn::host::metrics::testing {

// The result of read_exposition. After a fault, samples and types still hold what was read before
// it, so a caller checks error first.
struct Exposition {
  // Each series as NAME{LABEL="VALUE",...} (labels as written) with its value.
  std::map<std::string, double> samples;
  std::map<std::string, std::string> types;
  std::string error;  // the first fault, with its line; "" when none

  // A missing series gives NaN, which equals nothing, so a test that expects 0 fails when the
  // series is absent instead of passing by accident.
  double value(const std::string &series) const {
    const auto it = samples.find(series);
    return it == samples.end() ? std::nan("") : it->second;
  }
};

// A digit is allowed anywhere but in first place: "a9" is a name, "9a" is not. Metric names pass
// colons as true, label names as false.
inline bool is_name(const std::string &s, bool colons) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colons && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The number must use up the whole string. strtod skips leading blanks by itself, hence the
// separate search for spaces and tabs.
inline bool is_number(const std::string &s) {
  if (s == "+Inf" || s == "-Inf" || s == "NaN") return true;
  if (s.empty()) return false;
  char *end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && s.find_first_of(" \t") == std::string::npos;
}

// Reads labels from text[at] == '{' through the closing '}'; false when malformed.
inline bool read_labels(const std::string &text, size_t *at) {
  std::set<std::string> seen;
  size_t i = *at + 1;
  if (i < text.size() && text[i] == '}') {
    *at = i + 1;
    return true;
  }
  for (;;) {
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) return false;
    const std::string name = text.substr(i, eq - i);
    // The insert stands last, so only a well-formed name is recorded; it fails when the same label
    // was already given in this set.
    if (!is_name(name, false) || name.rfind("__", 0) == 0 || !seen.insert(name).second) return false;
    if (eq + 1 >= text.size() || text[eq + 1] != '"') return false;
    i = eq + 2;
    // Walks the quoted value to its closing quote. A backslash must be followed by a backslash, a
    // quote or n, and both characters are skipped together, so an escaped quote does not end the
    // value.
    for (;; ++i) {
      if (i >= text.size() || text[i] == '\n') return false;
      if (text[i] == '\\') {
        if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"' && text[i + 1] != 'n')) return false;
        ++i;
      } else if (text[i] == '"') {
        break;
      }
    }
    ++i;
    if (i < text.size() && text[i] == '}') {
      *at = i + 1;
      return true;
    }
    if (i >= text.size() || text[i] != ',') return false;
    // After a comma another label must follow, since the loop then looks for a name and its equals
    // sign again.
    ++i;
  }
}

// Goes through the text line by line and stops at the first fault. Empty text is accepted and
// gives no samples.
inline Exposition read_exposition(const std::string &text) {
  Exposition out;
  std::set<std::string> done_families;  // families whose samples have ended
  std::string current;                  // family of the last sample
  std::set<std::string> helped;
  size_t line_number = 0;
  auto fail = [&](const std::string &why, const std::string &line) {
    out.error = "line " + std::to_string(line_number) + ": " + why + ": " + line;
    return out;
  };
  if (!text.empty() && text.back() != '\n') return fail("the text does not end with a newline", "");
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    ++line_number;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
        const bool type = line[2] == 'T';
        // The name starts at 7, the length of "# HELP " and of "# TYPE " alike.
        const size_t space = line.find(' ', 7);
        const std::string name = line.substr(7, space == std::string::npos ? std::string::npos : space - 7);
        if (!is_name(name, true)) return fail("bad metric name", line);
        if (type) {
          const std::string kind = space == std::string::npos ? "" : line.substr(space + 1);
          if (kind != "counter" && kind != "gauge" && kind != "histogram" && kind != "summary" && kind != "untyped")
            return fail("unknown type", line);
          if (out.types.count(name)) return fail("second TYPE", line);
          // A family has samples if it is the one being read or one already left, so both are
          // looked at.
          if (done_families.count(name) || current == name) return fail("TYPE after the samples", line);
          out.types[name] = kind;
        } else if (!helped.insert(name).second) {
          return fail("second HELP", line);
        }
      }
      continue;
    }
    size_t at = 0;
    while (at < line.size() && line[at] != '{' && line[at] != ' ') ++at;
    const std::string name = line.substr(0, at);
    if (!is_name(name, true)) return fail("bad metric name", line);
    if (at < line.size() && line[at] == '{' && !read_labels(line, &at)) return fail("bad labels", line);
    // The series is the line up to the value: "b 1.5e3" gives "b", and "c{} NaN" gives "c{}", a
    // key of its own apart from "c".
    const std::string series = line.substr(0, at);
    if (at >= line.size() || line[at] != ' ') return fail("no value", line);
    std::string rest = line.substr(at + 1);
    const size_t space = rest.find(' ');
    const std::string value = rest.substr(0, space);
    if (!is_number(value)) return fail("bad value", line);
    if (space != std::string::npos) {
      const std::string stamp = rest.substr(space + 1);
      if (stamp.empty() || stamp.find_first_not_of("-0123456789") != std::string::npos)
        return fail("bad timestamp", line);
    }
    // A change of name ends the previous family for good. With samples a, b, a, the step to b puts
    // a among the finished ones, and the third line is refused.
    if (name != current) {
      if (done_families.count(name)) return fail("samples of a family apart", line);
      if (!current.empty()) done_families.insert(current);
      current = name;
    }
    if (!out.samples.emplace(series, std::strtod(value.c_str(), nullptr)).second) return fail("series twice", line);
    // The count comes first because operator[] would otherwise add an empty type for a family that
    // declared none.
    if (out.types.count(name) && out.types[name] == "counter" && out.samples[series] < 0)
      return fail("negative counter", line);
  }
  return out;
}

}  // namespace tarn::host::metrics::testing

#endif
