/*
 * Runs a table of address-book exports through the importer and compares what comes back: the
 * events, the counts and the notes. Each row pairs the bytes of one file with the expected result,
 * and a single test walks the table, so another form of date needs only another row. The imported
 * events then go twice through merge_sorted, first into an empty calendar and then into the bytes
 * that gave. This ties the importer to the merge: what the importer yields must be recognised when
 * it comes again. No state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include "interchange/import.h"
#include "interchange/import_test_support.h"
#include "interchange/merge.h"

namespace interchange {
namespace {

// Rows without member names fill this by position: the 0, 2, 1 that closes the first row means
// skipped 0, changed 2, cut 1. A count added or moved among the others would shift those numbers
// without a compile error, and rows with member names must follow the declaration order too. What
// a row leaves out is expected to be zero or empty, so a short row also asserts that nothing was
// skipped, altered or noted.
struct Case {
  // Printed with each failure, since all rows share one test and one loop.
  std::string name;
  // The exact bytes, line ends included. Rows that do not use crlf() bring their own, such as bare
  // LF, or CR CR LF where "BD", a line end and " AY" must still join to BDAY. A byte like \xE9 is
  // not UTF-8 by itself: in a 2.1 card without CHARSET it is expected to be read as Windows-1252,
  // in a 3.0 card to be reported as invalid.
  std::string vcf;
  // Year 0 stands for a date without a year: --07-21 is shown as 7/21/0, and so is a birthday in
  // 1604, as 8/9/0. Dates of one card that say the same make one event, and the fuller one wins:
  // X-ANNIVERSARY --0808 with ANNIVERSARY 2009-08-08 gives only 8/8/2009. A label in the card
  // replaces the word "anniversary", and a date without any label is called "date".
  std::vector<std::string> events;  // month/day/year description, in CP437
  // Counts dates, not cards: "circa 1800", "1975" and "T1022" make 3, though the last two stand in
  // one card. Those three leave no note, while 1980-02-30 and 1.2.1980 are both counted and noted,
  // so neither number can be derived from the other. A line without a colon is noted but not
  // counted here.
  int skipped = 0;
  // Counts events whose text could not be carried over whole. CP437 has Ö and ü but no ş, so Ayşe
  // becomes Ayse in both her birthday and her anniversary, which makes 2. A byte that was invalid
  // to begin with and ends as "?" counts as well, as in "Zo?".
  int changed = 0;
  // Counts descriptions shortened to 50 bytes of CP437. "Beethoven, Ludwig van (der Komponist)'s
  // birthday" takes 48 and stays whole, while the same name with "anniversary" takes 51 and loses
  // its "y". The long name in the first row would need 55, so it ends in "bir".
  int cut = 0;
  std::vector<std::string> notes = {};  // line: what
  // Cards left out because an earlier one had their UID. The UIDs a, a, b, a give 2 repeats and 2
  // events: b stays although its name and date are the same, since two people may share both. A
  // date said twice inside one card is merged without being counted here.
  int repeats = 0;
};

// Each fixture is written after the forms the program it is named for writes.
const Case kExports[] = {
    {"Android, vCard 2.1: quoted-printable UTF-8 names, a soft line break, a contact event, "
     "a photo",
     crlf("BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96zt=C3=BCrk;Ay=C5=9Fe;;;\n"
          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ay=C5=9Fe =C3=96zt=C3=BCrk\n"
          "TEL;CELL:+90 555 123 4567\n"
          "BDAY:1987-03-04\n"
          "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2012-09-15;1;;;;;;;;;;;;;\n"
          "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Ayo;1;;;;;;;;;;;;;\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "N:Nguyen;Minh;;;\n"
          "FN:Minh Nguyen\n"
          "BDAY:--07-21\n"
          "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMD\n"
          "  BAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/\n"
          "\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:2.1\n"
          "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Maximilian-Alexander von Hohenl=C3=\n"
          "=B6we-Sch=C3=B6nberg\n"
          "BDAY:1979-10-02\n"
          "END:VCARD\n"),
     {"3/4/1987 Ayse \x99zt\x81rk's birthday", "9/15/2012 Ayse \x99zt\x81rk's anniversary",
      "7/21/0 Minh Nguyen's birthday",
      "10/2/1979 Maximilian-Alexander von Hohenl\x94we-Sch\x94nberg's bir"},
     0,
     2,
     1},
    {"iOS and macOS, vCard 3.0: a grouped, labelled anniversary, a birthday without a year",
     crlf("BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "PRODID:-//Apple Inc.//iPhone OS 17.0//EN\n"
          "N:Appleseed;Johnny;;;\n"
          "FN:Johnny Appleseed\n"
          "BDAY;VALUE=date:1985-04-12\n"
          "item1.X-ABDATE;type=pref:2010-06-05\n"
          "item1.X-ABLabel:_$!<Anniversary>!$_\n"
          "item2.X-ABDATE:2015-01-20\n"
          "item2.X-ABLabel:First day at work\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "N:;Grandma;;;\n"
          "FN:Grandma\n"
          "BDAY;X-APPLE-OMIT-YEAR=1604;VALUE=date:1604-11-30\n"
          "END:VCARD\n"),
     {"4/12/1985 Johnny Appleseed's birthday", "6/5/2010 Johnny Appleseed's anniversary",
      "1/20/2015 Johnny Appleseed's First day at work", "11/30/0 Grandma's birthday"}},
    {.name = "iOS: dates of every label, one without a group, one said twice",
     .vcf = crlf("BEGIN:VCARD\n"
                 "VERSION:3.0\n"
                 "FN:Jan Nowak\n"
                 "X-ANNIVERSARY:2011-05-05\n"
                 "item1.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-06-24\n"
                 "item1.X-ABLabel:Name day\n"
                 "item2.X-ABDATE:2012-08-18\n"
                 "item2.X-ABLabel:Hochzeitstag\n"
                 "item3.X-ABDATE:2000-01-01\n"
                 "item3.X-ABLabel:_$!<Other>!$_\n"
                 "X-ABDATE:2020-03-03\n"
                 "item4.X-ABDATE;type=pref:2011-05-05\n"
                 "item4.X-ABLabel:_$!<Anniversary>!$_\n"
                 "item5.X-ABDATE:1999-09-09\n"
                 "END:VCARD\n"),
     .events = {"5/5/2011 Jan Nowak's anniversary", "6/24/0 Jan Nowak's Name day",
                "8/18/2012 Jan Nowak's Hochzeitstag", "1/1/2000 Jan Nowak's other",
                "3/3/2020 Jan Nowak's date", "9/9/1999 Jan Nowak's date"}},
    {.name = "Android, Outlook Express and vCard 4.0: contact events of every type, the wedding "
             "anniversary, a date with and without its year",
     .vcf = crlf(
         "BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "N:Kowalska;Ola;;;\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2001-02-03;2;;;;;;;;;;;;;\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;--09-29;0;Imieniny;;;;;;;;;;;;\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1999-07-07;1;;;;;;;;;;;;;\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1980-04-04;3;;;;;;;;;;;;;\n"
         "BDAY:1980-04-04\n"
         "END:VCARD\n"
         "BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "FN:Pat Doe\n"
         "X-WAB-WEDDING_ANNIVERSARY:19950610\n"
         "END:VCARD\n"
         "BEGIN:VCARD\n"
         "VERSION:4.0\n"
         "FN:Lea\n"
         "X-ANNIVERSARY:--0808\n"
         "ANNIVERSARY:2009-08-08\n"
         "END:VCARD\n"),
     .events = {"2/3/2001 Ola Kowalska's other", "9/29/0 Ola Kowalska's Imieniny",
                "7/7/1999 Ola Kowalska's anniversary", "4/4/1980 Ola Kowalska's birthday",
                "6/10/1995 Pat Doe's anniversary", "8/8/2009 Lea's anniversary"}},
    {"Google Contacts, vCard 3.0: basic dates, a year-less --MMDD, no FN",
     crlf("BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN:Priya Raman\n"
          "N:Raman;Priya;;;\n"
          "BDAY:19920229\n"
          "item1.X-ABDATE:2018-10-06\n"
          "item1.X-ABLabel:_$!<Anniversary>!$_\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "N:Okafor;Chidi;Emeka;Dr.;\n"
          "BDAY:--0514\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:3.0\n"
          "FN:No Dates\n"
          "EMAIL;TYPE=INTERNET:nobody@example.org\n"
          "END:VCARD\n"),
     {"2/29/1992 Priya Raman's birthday", "10/6/2018 Priya Raman's anniversary",
      "5/14/0 Dr. Chidi Emeka Okafor's birthday"}},
    {"Thunderbird, vCard 4.0: VALUE=DATE, a date-time, a text date, a reduced date",
     crlf("BEGIN:VCARD\n"
          "VERSION:4.0\n"
          "FN:\u00C9mile Zola\n"
          "N:Zola;\u00C9mile;;;\n"
          "BDAY;VALUE=DATE:18400402\n"
          "ANNIVERSARY:20090808T1430-0800\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:4.0\n"
          "FN:Old Friend\n"
          "BDAY;VALUE=TEXT:circa 1800\n"
          "ANNIVERSARY;VALUE=DATE:--0531\n"
          "END:VCARD\n"
          "BEGIN:VCARD\n"
          "VERSION:4.0\n"
          "FN:Year Only\n"
          "BDAY:1975\n"
          "ANNIVERSARY:T1022\n"
          "END:VCARD\n"),
     {"4/2/1840 \x90mile Zola's birthday", "8/8/2009 \x90mile Zola's anniversary",
      "5/31/0 Old Friend's anniversary"},
     3},
    {"Nextcloud, vCard 3.0: folded lines, escapes, X-ANNIVERSARY, 1604 with its parameter",
     "BEGIN:VCARD\r\n"
     "VERSION:3.0\r\n"
     "PRODID:-//Sabre//Sabre VObject 4.4.2//EN\r\n"
     "UID:8d3c6c2e-6d32-4b7e-9c4e-3f0a1b2c3d4e\r\n"
     "FN:Beethoven\\, Ludwig van (der Kompon\r\n"
     " ist)\r\n"
     "N:Beethoven;Ludwig;van;;\r\n"
     "BDAY;X-APPLE-OMIT-YEAR=1604:1604-12-16\r\n"
     "X-ANNIVERSARY;VALUE=DATE:1990-05-01\r\n"
     "END:VCARD\r\n",
     {"12/16/0 Beethoven, Ludwig van (der Komponist)'s birthday",
      "5/1/1990 Beethoven, Ludwig van (der Komponist)'s anniversar"},
     0,
     0,
     1},
    {"vCard 2.1 in Latin-1, LF line ends, a year of 1604 alone",
     "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1:Ren\xE9 Dupont\nBDAY:1604-08-09\n"
     "END:VCARD\n",
     {"8/9/0 Ren\x82 Dupont's birthday"}},
    {.name = "Evolution, Outlook and KDE anniversaries under their own names",
     .vcf = crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Eve\nX-EVOLUTION-ANNIVERSARY:2001-06-02\n"
                 "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Otto\nX-MS-ANNIVERSARY:20020703\n"
                 "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Kim\n"
                 "X-KADDRESSBOOK-X-Anniversary:2003-08-04\nEND:VCARD\n"),
     .events = {"6/2/2001 Eve's anniversary", "7/3/2002 Otto's anniversary",
                "8/4/2003 Kim's anniversary"}},
    {.name = "vCard 2.1: a quoted parameter holding a colon before ENCODING, soft line breaks",
     .vcf = crlf("BEGIN:VCARD\n"
                 "VERSION:2.1\n"
                 "FN;X-A=\"x:y\";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen =\n"
                 "M=C3=BCller\n"
                 "NOTE;X-A=\"x:y\";ENCODING=QUOTED-PRINTABLE:Old number=\n"
                 "BDAY:2000-01-01 was wrong=0D=0A\n"
                 "BDAY:1961-11-11\n"
                 "END:VCARD\n"),
     .events = {"11/11/1961 J\x81rgen M\x81ller's birthday"}},
    {.name = "Outlook, vCard 2.1 in Windows-1252 without CHARSET: one warning for the file",
     .vcf = crlf("BEGIN:VCARD\nVERSION:2.1\nN:M\xFCller;Jos\xE9\nFN:Jos\xE9 M\xFCller\n"
                 "NOTE:10 \x80 for the caf\xE9\nBDAY:19700101\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nFN:Ren\xE9\nBDAY:19710202\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8:Zo\xEB\nBDAY:19720303\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nFN:Ana\nNOTE:caf\xE9\nBDAY:19730404\nEND:VCARD\n"),
     .events = {"1/1/1970 Jos\x82 M\x81ller's birthday", "2/2/1971 Ren\x82's birthday",
                "3/3/1972 Zo?'s birthday", "4/4/1973 Ana's birthday"},
     .changed = 1,
     .notes = {"3: vCard 2.1 text that is not UTF-8 and names no character set: read as "
               "Windows-1252",
               "15: invalid UTF-8", "21: invalid UTF-8"}},
    {.name = "iPhone, as stored: CR CR LF line ends, a fold inside a name",
     .vcf = "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Lee;Ana;;;\r\r\nFN:Ana Lee\r\r\nBD\r\r\n AY;"
            "value=date:1991-11-05\r\r\nEND:VCARD\r\r\n",
     .events = {"11/5/1991 Ana Lee's birthday"}},
    {.name = "Android: a stray byte in ORG, a broken line, a card with a birthday that cannot "
             "be read",
     .vcf = crlf("BEGIN:VCARD\nVERSION:2.1\nN:Roe;Jo;;;\nFN:Jo Roe\nORG:Caf\xE9 Ltd\n"
                 "BDAY:1980-01-02\nno colon here\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nFN:Max\nBDAY:1980-02-30\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:2.1\nFN:Sam\nBDAY:1.2.1980\nEND:VCARD\n"),
     .events = {"1/2/1980 Jo Roe's birthday"},
     .skipped = 2,
     .notes = {"5: vCard 2.1 text that is not UTF-8 and names no character set: read as "
               "Windows-1252",
               "7: a line without a colon", "12: February has no day 30",
               "17: \"1.2.1980\" is not a date"}},
    {.name = "one contact three times, twins apart",
     .vcf = crlf("BEGIN:VCARD\nVERSION:3.0\nUID:a\nFN:Ann\nBDAY:1985-04-12\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:a\nFN:Ann\nBDAY:1985-04-12\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:b\nFN:Ann\nBDAY:1985-04-12\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nUID:a\nFN:Ann\nBDAY:1985-04-12\nEND:VCARD\n"),
     .events = {"4/12/1985 Ann's birthday", "4/12/1985 Ann's birthday"},
     .notes = {"7: \"Ann's birthday\" left out: its UID is that of line 1",
               "19: \"Ann's birthday\" left out: its UID is that of line 1"},
     .repeats = 2},
};

// The checks are EXPECT and not ASSERT, so one wrong number hides neither the rest of its row nor
// the rows after it.
TEST(VCardImportTest, ReadsTheDateFormsEachProgramWrites) {
  for (const Case& c : kExports) {
    SCOPED_TRACE(c.name);
    const ImportResult result = imported("contacts.vcf", c.vcf);
    EXPECT_EQ(result.format, Format::vcard);
    // Whole lists are compared, so a missing, additional or reordered event fails as well as a
    // wrong one.
    EXPECT_EQ(shown(result.events), c.events);
    EXPECT_EQ(result.skipped, c.skipped);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.cut, c.cut);
    EXPECT_EQ(result.repeats, c.repeats);
    // Flattened to the "line: what" form of the table, which also reads well in a failure message.
    // The comparison runs for rows without notes too, where a stray warning must fail.
    std::vector<std::string> notes;
    for (const ImportNote& n : result.notes)
      notes.push_back(std::to_string(n.line) + ": " + n.what);
    EXPECT_EQ(notes, c.notes);
    // The second import of the same contacts adds nothing.
    const MergeResult first = merge_sorted(std::vector<std::uint8_t>{}, result.events);
    // Starts from the bytes of the first merge and offers the same events again. The row with the
    // twins is the hard one: two equal events for Ann are offered, and neither may count as new.
    const MergeResult second = merge_sorted(first.bytes, result.events);
    EXPECT_EQ(second.added, 0);
    // A count of zero alone would still allow records to be reordered or rewritten, so the bytes
    // must match too.
    EXPECT_EQ(second.bytes, first.bytes);
  }
}

}  // namespace
}  // namespace interchange
