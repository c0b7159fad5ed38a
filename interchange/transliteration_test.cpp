#include "interchange/transliteration.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/cp437.h"
#include "base/utf8.h"
#include "interchange/ical_library.h"
#include "interchange/import.h"
#include "interchange/import_test_support.h"
#include "interchange/merge.h"

namespace interchange {
namespace {

std::string vcard(std::string_view name, std::string_view birthday) {
  return crlf("BEGIN:VCARD\nVERSION:3.0\nFN:" + std::string(name) +
              "\nBDAY:" + std::string(birthday) + "\nEND:VCARD\n");
}

// What an international address book becomes: each name must stay one a person recognises.
TEST(Transliteration, ContactsInEveryScriptKeepTheirNames) {
  struct Case {
    const char* script;
    const char* name;
    const char* description;  // code page 437
  };
  const Case cases[] = {
      {"Chinese", "李雷", "Li Lei's birthday"},
      {"Chinese", "王芳", "Wang Fang's birthday"},
      {"Japanese hiragana", "さくら", "Sakura's birthday"},
      {"Japanese katakana", "タナカ ユキ", "Tanaka Yuki's birthday"},
      {"Korean", "김민준", "Gimminjun's birthday"},
      {"Cyrillic", "Алексей", "Aleksej's birthday"},
      {"Cyrillic, two words", "Наталья Петрова", "Natal'a Petrova's birthday"},
      {"Greek", "Νίκος Παπαδόπουλος", "Nikos Papadopoulos's birthday"},
      {"Greek, a letter code page 437 holds alone", "π", "\xE3's birthday"},
      {"Arabic", "محمد", "Mhmd's birthday"},
      {"Hebrew", "דוד", "Dwd's birthday"},
      {"Devanagari", "राज", "Raja's birthday"},
      // Accents code page 437 has stay; only the letter it lacks loses its mark.
      {"Latin with accents", "Antonín Dvořák", "Anton\xA1n Dvor\xA0k's birthday"},
      {"Latin with accents", "José Müller Peña",
       "Jos\x82 M\x81ller Pe\xA4"
       "a's birthday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + ": " + c.name);
    const ImportResult result = imported("contacts.vcf", vcard(c.name, "1990-05-04"));
    EXPECT_EQ(shown(result.events),
              (std::vector<std::string>{std::string("5/4/1990 ") + c.description}));
  }
}

TEST(Transliteration, IsCountedAsAChangeAndLeavesTextTheSetHoldsAlone) {
  EXPECT_EQ(imported("c.vcf", vcard("李雷", "1990-05-04")).changed, 1);
  const Transliterated kept = transliterated_cp437("Café Zoë\tbar");
  EXPECT_EQ(kept.bytes, "Caf\x82 Zo\x89 bar");
  EXPECT_FALSE(kept.changed);
  // A character still without a likeness is the last resort's "?", and a change.
  const Transliterated emoji = transliterated_cp437("cake \U0001F382");
  EXPECT_EQ(emoji.bytes, "cake ?");
  EXPECT_TRUE(emoji.changed);
}

// "??'s birthday" for both would make the second person, imported later, "already there".
TEST(Transliteration, TwoPeopleOnOneDayStayTwoEvents) {
  const ImportResult li = imported("li.vcf", vcard("李雷", "--05-04"));
  const MergeResult first = merge_sorted(std::vector<std::uint8_t>(56, 0), li.events);
  ASSERT_EQ(first.added, 1);

  const ImportResult wang = imported("wang.vcf", vcard("王芳", "--05-04"));
  const MergeResult second = merge_sorted(first.bytes, wang.events);
  EXPECT_EQ(second.added, 1);
  EXPECT_EQ(second.duplicates, 0);
  EXPECT_EQ(merge_sorted(second.bytes, li.events).duplicates, 1) << "the same person again";
}

std::string from_module(char* (*call)(const char*, std::size_t), std::string_view text) {
  const std::unique_ptr<char, void (*)(char*)> out(call(text.data(), text.size()),
                                                   ical_module().free_text);
  return out == nullptr ? "(none)" : out.get();
}

// Latin-1 from base's table and other Latin letters by Latin-ASCII's rules alone must write
// what ICU's whole Any-Latin transform writes of the composed character, or a name would be
// spelled two ways by two versions and imported twice.
TEST(Transliteration, LatinTextWithoutTheWholeTransformIsWrittenAsWithIt) {
  ASSERT_EQ(ical_module_error(), "");
  const kalendro_ical_calls& calls = ical_module();
  const std::pair<char32_t, char32_t> ranges[] = {{0x80, 0x36F},    {0x1D00, 0x1EFF},
                                                  {0x2000, 0x218F}, {0x2C60, 0x2C7F},
                                                  {0xA720, 0xA7FF}, {0xFB00, 0xFB06}};
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) {
      std::string utf8 = "x";
      base::append_utf8(utf8, c);
      const std::string composed = from_module(calls.composed, utf8);
      // What the transform alone makes of each character the set lacks.
      std::string whole;
      for (std::size_t at = 0; at < composed.size();) {
        const base::Utf8Char d = base::decode_utf8(std::string_view(composed).substr(at));
        const std::string one = composed.substr(at, d.length);
        at += d.length;
        whole +=
            *d.value >= 0x80 && !base::cp437_code(*d.value) ? from_module(calls.latin, one) : one;
      }
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
      EXPECT_EQ(transliterated_cp437(utf8).bytes,
                base::to_cp437(whole, base::Unmapped::nearest).bytes);
    }
  }
}

// A long description is written only until it fills the 50 bytes kept; what it stores, and
// whether it counts as changed and cut, must be what the whole text gives.
TEST(Transliteration, ALongTextsHeadIsWhatTheWholeGives) {
  std::string chinese;
  for (int i = 0; i < 3000; ++i) chinese += i % 7 == 6 ? " " : "李";
  std::string marks = "Zo\u00EB";  // a name, then more marks than one piece holds
  for (int i = 0; i < 5000; ++i) marks += "\u0301";
  const std::string marked_name = marks + " van der Berg, born in Aarhus on a winter morning";
  const struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"a long name in another script", chinese},
      {"a name followed by many combining marks, then the rest", marked_name},
      {"marks and nothing after them", marks},
      {"Danish, long", std::string(40, 'a') + " S\u00F8ren \u00D8rsted " + std::string(5000, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Transliterated whole = transliterated_cp437(c.text);
    const Transliterated head = transliterated_cp437(c.text, 50);
    ASSERT_EQ(head.error, "");
    EXPECT_EQ(head.bytes.substr(0, 50), whole.bytes.substr(0, 50));
    EXPECT_EQ(head.bytes.size() > 50, whole.bytes.size() > 50);
    EXPECT_EQ(head.changed, whole.changed);
  }
  // And as the import stores and counts it.
  const ImportResult result = imported("c.vcf", vcard(marked_name, "1990-05-04"));
  EXPECT_EQ(
      shown(result.events),
      (std::vector<std::string>{"5/4/1990 Zo\x89 van der Berg, born in Aarhus on a winter morni"}));
  EXPECT_EQ(result.cut, 1);
  EXPECT_EQ(result.changed, 1);
}

// The same name typed composed and decomposed (u and U+0308, as some systems store it) is one
// person: the letter the set holds, one event.
TEST(Transliteration, DecomposedLettersAreTheComposedOnes) {
  const ImportResult composed = imported("a.vcf", vcard("J\u00FCrgen M\u00FCller", "--05-04"));
  const ImportResult decomposed = imported("b.vcf", vcard("Ju\u0308rgen Mu\u0308ller", "--05-04"));
  EXPECT_EQ(shown(decomposed.events),
            (std::vector<std::string>{"5/4/0 J\x81rgen M\x81ller's birthday"}));
  EXPECT_EQ(decomposed.changed, 0);
  const MergeResult first = merge_sorted(std::vector<std::uint8_t>(56, 0), composed.events);
  const MergeResult second = merge_sorted(first.bytes, decomposed.events);
  EXPECT_EQ(second.added, 0);
  EXPECT_EQ(second.duplicates, 1);
}

}  // namespace
}  // namespace interchange
