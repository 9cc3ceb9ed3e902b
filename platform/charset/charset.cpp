/*
 * Translates byte strings between EBCDIC and the PC code pages by table lookup. The EBCDIC
 * directions share one helper that also reports the first flagged byte, while the ANSI and OEM
 * pair only maps.
 */
#include "charset.h"

namespace tarn::charset {
namespace {

size_t translate(const uint8_t *table, const uint8_t *untranslatable, const uint8_t *source, uint8_t *target,
                 size_t n) {
  size_t first_bad = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = source[i];
    // Only the first flagged byte is recorded, as i + 1 so that 0 can mean none: a flag at index 2
    // gives 3, and later ones leave it unchanged.
    if (first_bad == 0 && untranslatable[c]) first_bad = i + 1;
    target[i] = table[c];
  }
  return first_bad;
}

void map(const uint8_t *table, const uint8_t *source, uint8_t *target, size_t n) {
  for (size_t i = 0; i < n; ++i) target[i] = table[source[i]];
}

}  // namespace

size_t ebcdic_to_oem(const uint8_t *s, uint8_t *t, size_t n) {
  return translate(kEbcdicToOem, kEbcdicNotInOem, s, t, n);
}
size_t oem_to_ebcdic(const uint8_t *s, uint8_t *t, size_t n) {
  return translate(kOemToEbcdic, kOemNotInEbcdic, s, t, n);
}
size_t ebcdic_to_ansi(const uint8_t *s, uint8_t *t, size_t n) {
  return translate(kEbcdicToAnsi, kEbcdicNotInAnsi, s, t, n);
}
size_t ansi_to_ebcdic(const uint8_t *s, uint8_t *t, size_t n) {
  return translate(kAnsiToEbcdic, kAnsiNotInEbcdic, s, t, n);
}
void ansi_to_oem(const uint8_t *s, uint8_t *t, size_t n) { map(kAnsiToOem, s, t, n); }
void oem_to_ansi(const uint8_t *s, uint8_t *t, size_t n) { map(kOemToAnsi, s, t, n); }

}  // namespace tarn::charset
