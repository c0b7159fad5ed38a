#include "interchange/transliteration.h"

#include <gtest/gtest.h>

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
  const base::Cp437Text kept = transliterated_cp437("Café Zoë\tbar");
  EXPECT_EQ(kept.bytes, "Caf\x82 Zo\x89 bar");
  EXPECT_FALSE(kept.changed);
  // A character still without a likeness is the last resort's "?", and a change.
  const base::Cp437Text emoji = transliterated_cp437("cake \U0001F382");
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

}  // namespace
}  // namespace interchange
