// Settings file entries and what GetPrivateProfileStringA answers for them
// under Wine: the reader's tests hold IniFile to these answers, and the
// Windows-side test asks the real function the same questions.
#ifndef TARN_PLATFORM_INI_TESTS_PROFILE_CASES_H
#define TARN_PLATFORM_INI_TESTS_PROFILE_CASES_H

#include <cstddef>

namespace tarn::ini::cases {

// One question and its answer. reader_answer builds an IniFile from text, then calls get when key
// is set and keys when it is null; ApiAnswer writes text to a real file and puts the same question
// to Windows. Each row carries its whole file, so no row depends on another.
struct ProfileCase {
  // Goes into the failure message. The tests loop over the whole table in one body, so without it
  // a failure would not tell its row.
  const char *name;
  // Must hold no NUL of its own: ApiAnswer measures it with strlen, and IniFile gets it as a C
  // string.
  const char *text;     // the whole file
  // Blanks and letter case are part of the question: " A b " has to find [A b], and "fts" has to
  // find [FTS].
  const char *section;  // as the program asks
  // An empty string is not null: "" asks for the entry written as "=empty key", not for a list.
  const char *key;      // null: the list of the section's keys
  // "DEF" is no entry's value in the table, so an answer of DEF shows that the section or key was
  // not found. reader_answer does not use it for a list of keys.
  const char *fallback;
  // Counts the terminating NUL, so at most size - 1 characters come back: 4 cuts abcdef to abc,
  // and 1 has room for the NUL alone. reader_answer does not apply it to a list of keys, so a
  // listing row needs a size that holds the whole list.
  size_t size;           // the buffer's size
  // Keys stand in file order and as written, repeated names included: b, a, B and c give b|a|B|c.
  // A key containing '|' would look like two.
  const char *expected;  // the value, or the keys separated by '|'
};

// Longer than the longest answer in the table, so rows that use it are not cut; the rows about the
// limit give 4 or 1 instead.
constexpr size_t kBuffer = 256;

// inline lets several test files include the table and share one definition. A row added here is
// put to both IniFile and the Windows function, so its expected answer has to be what Windows
// gives. Several rows repeat one text with another question, as with the two [A] sections, where k
// gives 1 and j, found only in the second, gives DEF.
inline const ProfileCase kProfileCases[] = {
    // Duplicated keys and sections: the first counts.
    {"first of two keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "DEF", kBuffer, "1"},
    {"first of two keys in another case", "[Systems]\r\nS1=127.0.0.1:5150\r\ns1=127.0.0.1:9\r\n", "Systems", "s1",
     "DEF", kBuffer, "127.0.0.1:5150"},
    {"both keys listed", "[Systems]\r\nS1=127.0.0.1:5150\r\ns1=127.0.0.1:9\r\n", "Systems", nullptr, "", kBuffer,
     "S1|s1"},
    {"first of two sections", "[A]\r\nk=1\r\n[B]\r\nk=b\r\n[A]\r\nk=2\r\nj=3\r\n", "A", "k", "DEF", kBuffer, "1"},
    {"second section hidden", "[A]\r\nk=1\r\n[B]\r\nk=b\r\n[A]\r\nk=2\r\nj=3\r\n", "A", "j", "DEF", kBuffer, "DEF"},
    {"section between", "[A]\r\nk=1\r\n[B]\r\nk=b\r\n[A]\r\nk=2\r\nj=3\r\n", "B", "k", "DEF", kBuffer, "b"},
    {"second section in another case", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nm=3\r\n", "a", "m", "DEF", kBuffer, "DEF"},
    {"keys of the first section", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nm=3\r\n", "A", nullptr, "", kBuffer, "k"},

    // Quotes: one pair of the same quote around the value goes.
    {"double quotes", "[A]\r\nk=\"quoted\"\r\n", "A", "k", "DEF", kBuffer, "quoted"},
    {"single quotes", "[A]\r\nk='single'\r\n", "A", "k", "DEF", kBuffer, "single"},
    {"quotes that differ", "[A]\r\nk=\"mixed'\r\n", "A", "k", "DEF", kBuffer, "\"mixed'"},
    {"opening quote only", "[A]\r\nk=\"half\r\n", "A", "k", "DEF", kBuffer, "\"half"},
    {"a lone quote", "[A]\r\nk=\"\r\n", "A", "k", "DEF", kBuffer, "\""},
    {"empty quotes", "[A]\r\nk=\"\"\r\n", "A", "k", "DEF", kBuffer, ""},
    {"quotes inside", "[A]\r\nk=a\"b\"c\r\n", "A", "k", "DEF", kBuffer, "a\"b\"c"},
    {"quotes keep inner blanks", "[A]\r\nk=  \" spaced \"  \r\n", "A", "k", "DEF", kBuffer, " spaced "},
    {"a quote in the middle", "[A]\r\nk=\"x\"y\"\r\n", "A", "k", "DEF", kBuffer, "x\"y"},
    {"quotes before a comment", "[A]\r\nk=\"a\" ; c\r\n", "A", "k", "DEF", kBuffer, "\"a\" ; c"},

    // Semicolons: part of a value; a comment only at the start of a line.
    {"comment after an address", "[Systems]\r\nS1=127.0.0.1:5150 ; the demo host\r\n", "Systems", "S1", "DEF", kBuffer,
     "127.0.0.1:5150 ; the demo host"},
    {"semicolon inside", "[A]\r\nx=a;b\r\n", "A", "x", "DEF", kBuffer, "a;b"},
    {"commented entry", "[A]\r\n;c=commented\r\n", "A", "c", "DEF", kBuffer, "DEF"},
    {"indented comment", "[A]\r\n  ;d=indented\r\n", "A", "d", "DEF", kBuffer, "DEF"},
    {"hash is no comment", "[A]\r\n#h=hash\r\n", "A", "#h", "DEF", kBuffer, "hash"},
    {"comments not listed", "[A]\r\nb=1\r\na=2\r\nB=3\r\n;x=4\r\n c=5\r\n", "A", nullptr, "", kBuffer, "b|a|B|c"},
    {"commented section line", "[A]\r\nk=1\r\n;[B]\r\nj=2\r\n", "A", "j", "DEF", kBuffer, "2"},

    // Names: without regard to case and surrounding blanks.
    {"section and key in another case", "[FTS]\r\nIOBufferSize=4096\r\n", "fts", "iobuffersize", "DEF", kBuffer,
     "4096"},
    {"blanks around names", "[ A b ]\r\n  Key One  =  v 1  \r\n", "A b", "key one", "DEF", kBuffer, "v 1"},
    {"blanks in the question", "[A b]\r\nk=1\r\n", " A b ", " k ", "DEF", kBuffer, "1"},
    {"tabs around names and values", "[A]\r\n\tk2\t=\t tab\tin \t\r\n", "A", "k2", "DEF", kBuffer, "tab\tin"},
    {"indented section line", "  [A]\r\nk=1\r\n", "A", "k", "DEF", kBuffer, "1"},
    {"a long key", "[A]\r\nlong key name=v\r\n", "A", "long key name", "DEF", kBuffer, "v"},

    // Lines.
    {"LF line ends", "[A]\nk=lf\n", "A", "k", "DEF", kBuffer, "lf"},
    {"CR line ends", "[B]\rk=cr\rj=2\r", "B", "j", "DEF", kBuffer, "2"},
    {"last line without line end", "[A]\r\nk=a\r\nk2=last", "A", "k2", "DEF", kBuffer, "last"},
    {"byte order mark", "\xEF\xBB\xBF[A]\r\nk=bom\r\n", "A", "k", "DEF", kBuffer, "bom"},
    {"equals sign in the value", "[A]\r\nk=a=b\r\n", "A", "k", "DEF", kBuffer, "a=b"},
    {"text after the section name", "[A] junk\r\nk=1\r\n", "A", "k", "DEF", kBuffer, "1"},
    {"section line without bracket", "[A]\r\n[B\r\nj=2\r\n", "A", "j", "DEF", kBuffer, "2"},
    {"no section from a bracketless line", "[A]\r\n[B\r\nj=2\r\n", "B", "j", "DEF", kBuffer, "DEF"},
    {"name up to the last bracket", "[C]]\r\nk=3\r\n", "C]", "k", "DEF", kBuffer, "3"},
    {"bracket inside the name", "[D]x]\r\nk=4\r\n", "D", "k", "DEF", kBuffer, "DEF"},
    {"entry before any section", "top=1\r\n[A]\r\nk=2\r\n", "", "top", "DEF", kBuffer, "1"},
    {"empty section name", "[]\r\nz=3\r\n", "", "z", "DEF", kBuffer, "DEF"},
    {"line without equals", "[A]\r\nnoeq\r\nk=1\r\n", "A", "noeq", "DEF", kBuffer, "DEF"},
    {"line without equals not listed", "[A]\r\nnoeq\r\nk=1\r\n", "A", nullptr, "", kBuffer, "k"},
    {"empty key", "[A]\r\n=empty key\r\n", "A", "", "DEF", kBuffer, "empty key"},

    // Absent entries and the buffer.
    {"empty value", "[A]\r\nk=\r\n", "A", "k", "DEF", kBuffer, ""},
    {"missing key", "[A]\r\nk=1\r\n", "A", "missing", "DEF", kBuffer, "DEF"},
    {"missing section", "[A]\r\nk=1\r\n", "NOSEC", "k", "DEF", kBuffer, "DEF"},
    {"fallback without trailing blanks", "[A]\r\n", "A", "k", "DEF   ", kBuffer, "DEF"},
    {"empty fallback", "[A]\r\n", "A", "k", "", kBuffer, ""},
    {"empty section listed", "[A]\r\n[B]\r\n", "B", nullptr, "", kBuffer, ""},
    {"empty file", "", "A", "k", "DEF", kBuffer, "DEF"},
    {"value cut to the buffer", "[A]\r\nk=abcdef\r\n", "A", "k", "DEF", 4, "abc"},
    {"quoted value cut to the buffer", "[A]\r\nk=\"abcdef\"\r\n", "A", "k", "DEF", 4, "abc"},
    {"quoted value that fits", "[A]\r\nk=\"ab\"\r\n", "A", "k", "DEF", 4, "ab"},
    {"buffer of one byte", "[A]\r\nk=abcdef\r\n", "A", "k", "DEF", 1, ""},
};

}  // namespace tarn::ini::cases

#endif
