// Texts of the language library filled in with values: the one way a text
// becomes a printf format. The conversions of every text that is a format
// are in text_formats.def; FormatText checks each call's values against them
// when it compiles (-Wformat, an error here), and each loaded text against
// them when it runs, so a translated text with a wrong conversion is never
// handed to printf.
#ifndef TARN_PROGRAM_CORE_TEXT_FORMAT_H
#define TARN_PROGRAM_CORE_TEXT_FORMAT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "messages.h"
#include "resource_ids.h"

namespace tarn::program {

// The conversions of text `Number`, as a printf format of its own ("%s %u").
template <unsigned Number>
struct TextFormat;

#define TARN_TEXT_FORMAT(number, conversions)          \
  template <>                                          \
  struct TextFormat<number> {                          \
    static constexpr char Conversions[] = conversions; \
  };
#include "text_formats.def"
#undef TARN_TEXT_FORMAT

// The printf conversions of `text` in order, one space between them
// ("%s %ld"); "%%" is none. A '%' that begins no valid conversion is kept
// with what follows it up to where it stops being one, so it matches no
// table entry.
std::string TextConversions(const char *text);

// Writes, as snprintf would, what a text that cannot be used as a format
// shows: `text` as it stands, then a space and `values` (the values formatted
// by the table's conversions) when there are any. A missing text (LoadText's
// four hexadecimal digits of `number`) shows as it stands, as it did as a
// format.
int WriteUncheckedText(char *out, size_t size, unsigned number, const char *text, const char *values);

// Text `number`, one of Numbers, filled in with `values` into out (size
// bytes, as snprintf writes and returns). The values must suit every text of
// Numbers. A loaded text whose conversions differ from the table's, or a
// number not among Numbers, is shown by WriteUncheckedText.
template <unsigned... Numbers, typename... Values>
int FormatTextOf(unsigned number, char *out, size_t size, Values... values) {
  static_assert(sizeof...(Numbers) > 0 && sizeof...(Values) > 0, "a format text and its values");
  // Never run: it has the compiler check the values against each text's conversions.
  if (false) (std::snprintf(out, size, TextFormat<Numbers>::Conversions, values...), ...);
  const char *conversions = nullptr;
  (void)((number == Numbers && (conversions = TextFormat<Numbers>::Conversions)) || ...);
  char text[TARN_TEXT_BUFFER_SIZE + 1];
  std::snprintf(text, sizeof text, "%s", LoadText(number));
  if (conversions && TextConversions(text) == conversions) return std::snprintf(out, size, text, values...);
  if (!conversions) return WriteUncheckedText(out, size, number, text, "");
  const int length = std::snprintf(nullptr, 0, conversions, values...);
  std::vector<char> shown(length > 0 ? length + 1u : 1u, '\0');
  std::snprintf(shown.data(), shown.size(), conversions, values...);
  return WriteUncheckedText(out, size, number, text, shown.data());
}

// Text `Number` filled in with `values`: FormatTextOf of one text.
template <unsigned Number, typename... Values>
int FormatText(char *out, size_t size, Values... values) {
  return FormatTextOf<Number>(Number, out, size, values...);
}

}  // namespace tarn::program

#endif
