#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaUserFile.h"
#include "platform/RFile.h"

#include "support/ChildProcess.h"
#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

using base::TUserRecord;
using platform::IdCancel;
using platform::IdOk;
using testing_support::TPromptAnswer;

namespace {

constexpr int F10 = base::PromptKeyF10;
constexpr int F11 = base::PromptKeyF11;
constexpr int F12 = base::PromptKeyF12;
const TPromptAnswer Cancel{IdCancel, QString(), 0};

TUserRecord Entry(const char* name, const char* group, const char* password, char kind = ' ')
{
    TUserRecord r;
    r.Name = name;
    r.Group = group;
    r.Password = password;
    r.Kind = kind;
    return r;
}

class UserFileTest : public ::testing::Test
{
protected:
    UserFileTest() : m_dir(base::CfgProgramDir) { base::CfgProgramDir = dir.Path(); }

    // Record 1 with the file length, then the entries (the first is the
    // administrator's), each scrambled by its number.
    void WriteUserFile(const std::vector<TUserRecord>& entries, int lengthDelta = 0)
    {
        QByteArray header(base::UserRecordLength, '\0');
        base::SetUserHeaderLength(header, int(entries.size() + 1) * base::UserRecordLength + lengthDelta);
        std::vector<QByteArray> records{header};
        for (const TUserRecord& e : entries)
            records.push_back(e.Encode(QByteArray(base::UserRecordLength, ' ')));
        QByteArray bytes;
        for (size_t i = 0; i < records.size(); ++i) {
            QByteArray r = records[i];
            base::ScrambleRecordKeyed(r.data(), r.size(), qint32(i + 1));
            bytes += r;
        }
        dir.Write(QStringLiteral("mivo.sys"), bytes);
    }

    TUserRecord Stored(quint32 record) { return TUserRecord::Decode(base::ReadUserRecord(record)); }
    QByteArray RawFile() { return dir.Read(QStringLiteral("mivo.sys")); }

    bool Login(const char* name, std::vector<TPromptAnswer> answers)
    {
        ui.promptAnswers.assign(answers.begin(), answers.end());
        return base::CheckPassword(QString::fromLatin1(name), QString(), 0, true, false);
    }

    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& box : ui.boxes)
            texts << box.text;
        return texts;
    }

    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;

private:
    testing_support::TRestore<QString> m_dir;
};

const QString Refused = QStringLiteral("Lituji, ale neznáte heslo!");

TEST_F(UserFileTest, NameWithoutEntryTakesTheDefaultPasswordAndF11CreatesItsEntry)
{
    WriteUserFile({Entry("X", "", "SPRAVCE")});
    ASSERT_TRUE(Login("tisk", {{IdOk, "mivo", F11}, {IdOk, "nove9"}, {IdOk, "nove9"}}));
    EXPECT_EQ(ui.promptsShown, QStringList({QStringLiteral("Zadejte heslo:"), QStringLiteral("Zadejte nové heslo:"),
                                            QStringLiteral("Zadejte znovu nové heslo:")}));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Heslo bylo úspěšně změněno")});

    // a new entry, upper case, and the header grew by one record
    ASSERT_EQ(base::ValidUserRecordCount(), 3);
    const TUserRecord entry = Stored(3);
    EXPECT_EQ(entry.Name, "TISK");
    EXPECT_EQ(entry.Group, "");
    // the password is not kept readable, neither scrambled nor unscrambled
    EXPECT_FALSE(base::ReadUserRecord(3).contains("NOVE9"));
    EXPECT_FALSE(RawFile().contains("NOVE9"));

    ui.boxes.clear();
    EXPECT_FALSE(Login("TISK", {{IdOk, "MIVO"}, Cancel}));
    EXPECT_TRUE(Login("TISK", {{IdOk, "NOVE9"}}));
}

TEST_F(UserFileTest, CardAndAdministratorEntriesNeverFallBackToTheDefaultPassword)
{
    const TUserRecord admin = Entry("", "", "SPRAVCE");
    struct TCase {
        const char* why;
        std::vector<TUserRecord> entries;
        const char* name;
        std::vector<TPromptAnswer> answers;
        bool accepted;
    } cases[] = {
        {"a card entry of the name refuses the default password", {admin, Entry("TISK", "", "\a\x0f{1234}\x0f\a", 'A')},
         "TISK", {{IdOk, "MIVO"}, Cancel}, false},
        {"a card entry is never accepted, not even with its own text",
         {admin, Entry("TISK", "", "KARTA", 'A')}, "TISK", {{IdOk, "KARTA"}, Cancel}, false},
        {"a password entry of the same name still decides beside a card entry",
         {admin, Entry("TISK", "", "KARTA", 'A'), Entry("TISK", "", "HESLO")}, "TISK", {{IdOk, "HESLO"}}, true},
        {"ADMIN without an administrator record refuses the default password", {}, "ADMIN",
         {{IdOk, "MIVO"}, {IdOk, "MIVO"}, {IdOk, "MIVO"}}, false},
        {"F12 without an administrator record refuses the default password", {}, "TISK",
         {{IdOk, "", F12}, {IdOk, "MIVO"}, Cancel}, false},
        {"F12 and the default password against a set administrator password", {admin}, "TISK",
         {{IdOk, "", F12}, {IdOk, "MIVO"}, Cancel}, false},
        {"an administrator card entry is never accepted", {Entry("", "", "KARTA", 'A')}, "ADMIN",
         {{IdOk, "KARTA"}, Cancel}, false},
        {"F12 and the administrator password open any name", {admin, Entry("TISK", "", "HESLO")}, "TISK",
         {{IdOk, "", F12}, {IdOk, "spravce"}}, true},
        {"the name ADMIN asks the administrator password at once", {admin}, "admin", {{IdOk, "SPRAVCE"}}, true},
        {"cancelling the administrator prompt is a new attempt of the user prompt", {admin}, "TISK",
         {{IdOk, "", F12}, Cancel, {IdOk, "MIVO"}}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        WriteUserFile(c.entries);
        EXPECT_EQ(Login(c.name, c.answers), c.accepted);
        EXPECT_TRUE(ui.promptAnswers.empty());
    }
}

TEST_F(UserFileTest, RefusalsAreCountedOnceAndReportedAtTheNextLogin)
{
    WriteUserFile({Entry("", "", "SPRAVCE"), Entry("TISK", "", "HESLO")});
    EXPECT_FALSE(Login("TISK", {{IdOk, "A"}, {IdOk, "B"}, {IdOk, "C"}}));
    EXPECT_EQ(BoxTexts(), QStringList(3, Refused));
    TUserRecord entry = Stored(3);
    EXPECT_TRUE(entry.Refused);
    EXPECT_EQ(entry.TotalRefusals, 1);
    EXPECT_EQ(entry.RecentRefusals, 1);
    EXPECT_EQ(entry.RefusedDate, base::TodayCompact().toLatin1());
    EXPECT_EQ(entry.RefusedTime.size(), 8);
    EXPECT_EQ(entry.Password, "HESLO") << "a refusal keeps the stored password";

    // a wrong answer and a cancel: refused at the cancel, counted again
    EXPECT_FALSE(Login("TISK", {{IdOk, "D"}, Cancel}));
    EXPECT_EQ(Stored(3).TotalRefusals, 2);
    EXPECT_EQ(Stored(3).RecentRefusals, 2);

    ui.boxes.clear();
    ASSERT_TRUE(Login("TISK", {{IdOk, "heslo"}}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QString date = QString::fromLatin1(entry.RefusedDate);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Poslední neoprávněný přístup %1.%2.%3 ")
                                        .arg(date.left(2), date.mid(2, 2), date.mid(4, 2))
                                    + QString::fromLatin1(Stored(3).RefusedTime)
                                    + QStringLiteral("\nNeoprávněných přístupů naposledy: 2. Celkem: 2."));
    entry = Stored(3);
    EXPECT_FALSE(entry.Refused);
    EXPECT_EQ(entry.RecentRefusals, 0);
    EXPECT_EQ(entry.TotalRefusals, 2);
    EXPECT_TRUE(base::PasswordMatches(entry, "HESLO", true));
    EXPECT_NE(entry.Password, "HESLO") << "the plain password of an older file is replaced by its digest";

    ui.boxes.clear();
    EXPECT_TRUE(Login("TISK", {{IdOk, "HESLO"}}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(UserFileTest, ARefusedNameWithoutEntryGetsAnEntryWithTheDefaultPassword)
{
    WriteUserFile({Entry("", "", "SPRAVCE")});
    EXPECT_FALSE(Login("TISK", {{IdOk, "A"}, {IdOk, "B"}, {IdOk, "C"}}));
    ASSERT_EQ(base::ValidUserRecordCount(), 3);
    EXPECT_EQ(Stored(3).Name, "TISK");
    EXPECT_EQ(Stored(3).TotalRefusals, 1);
    EXPECT_TRUE(Login("TISK", {{IdOk, "MIVO"}}));
}

TEST_F(UserFileTest, InAFileOfTheHeaderAloneTheFirstEntryIsRecord3AndOpensNoAdministratorMode)
{
    WriteUserFile({});
    ASSERT_TRUE(Login("TISK", {{IdOk, "mivo", F11}, {IdOk, "nove9"}, {IdOk, "nove9"}}));
    ASSERT_EQ(base::ValidUserRecordCount(), 3);
    EXPECT_EQ(Stored(3).Name, "TISK");
    EXPECT_NE(Stored(2).Name, "TISK");

    // the user's password does not open administrator mode, nor does an empty answer
    ui.boxes.clear();
    EXPECT_FALSE(Login("TISK", {{IdOk, "NOVE9", F12}, {IdOk, "NOVE9"}, Cancel, Cancel}));
    EXPECT_FALSE(Login("ADMIN", {{IdOk, "NOVE9"}, {IdOk, ""}, {IdOk, "MIVO"}}));
    EXPECT_TRUE(Login("TISK", {{IdOk, "NOVE9"}}));
}

// A file no answer can pass is named at the first answer, the right one
// included, and stays as it is; the password is not blamed.
TEST_F(UserFileTest, AMissingOrDamagedFileIsNamedAndStaysAsItIs)
{
    const QByteArray installed = base::NewUserFileBytes(); // as an installation starts, the default password
    ASSERT_EQ(installed.size(), 2 * base::UserRecordLength);
    QByteArray longerHeader = installed.left(base::UserRecordLength);
    base::ScrambleRecordKeyed(longerHeader.data(), base::UserRecordLength, 1);
    base::SetUserHeaderLength(longerHeader, 3 * base::UserRecordLength);
    base::ScrambleRecordKeyed(longerHeader.data(), base::UserRecordLength, 1);
    const struct {
        const char* what;
        std::optional<QByteArray> bytes;
        QString fault;
    } cases[] = {
        {"missing", std::nullopt, QStringLiteral(" nebyl nalezen.")},
        {"cut", installed.left(100),
         QStringLiteral(" je poškozený: má 100 bajtů, což není celý počet vět po 93 bajtech.")},
        {"empty", QByteArray(), QStringLiteral(" je poškozený: má 0 bajtů, což není celý počet vět po 93 bajtech.")},
        {"header longer", longerHeader + installed.mid(base::UserRecordLength),
         QStringLiteral(" je poškozený: má 186 bajtů, ale jeho první věta uvádí 279.")},
    };
    const QString file = dir.File(QStringLiteral("mivo.sys"));
    for (const auto& c : cases) {
        QFile::remove(file);
        if (c.bytes)
            dir.Write(QStringLiteral("mivo.sys"), *c.bytes);
        for (const char* name : {"ADMIN", "TISK"}) {
            ui.boxes.clear();
            ui.promptsShown.clear();
            EXPECT_FALSE(Login(name, {{IdOk, "MIVO"}, {IdOk, "MIVO"}, {IdOk, "MIVO"}})) << c.what << name;
            EXPECT_EQ(ui.promptsShown.size(), 1) << c.what << name << ": nothing asked again";
            ASSERT_EQ(ui.boxes.size(), 1u) << c.what << name;
            EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Soubor uživatelů \"") + file + QLatin1Char('"')
                                                  + c.fault))
                << c.what << name << ui.boxes[0].text;
            EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Heslo nelze ověřit."))) << c.what << name;
            EXPECT_FALSE(ui.boxes[0].text.contains(Refused)) << c.what << name;
        }
        EXPECT_EQ(QFile::exists(file), c.bytes.has_value()) << c.what;
        if (c.bytes) {
            EXPECT_EQ(RawFile(), *c.bytes) << c.what;
        }
    }

    // whole, the same file opens with the default password
    dir.Write(QStringLiteral("mivo.sys"), installed);
    ui.boxes.clear();
    EXPECT_TRUE(Login("ADMIN", {{IdOk, "MIVO"}}));
    EXPECT_TRUE(ui.boxes.empty());
}

// The user file held by another station when a password is confirmed is
// told as in use, once; the password, right or wrong, is never blamed and
// no refusal is counted.
TEST_F(UserFileTest, AFileInUseIsToldAsInUseAndBlamesNoPassword)
{
    WriteUserFile({Entry("", "", "SPRAVCE"), Entry("TISK", "", "HESLO")});
    const QByteArray before = RawFile();
    for (const char* password : {"HESLO", "JINE"}) {
        SCOPED_TRACE(password);
        testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps,
                                             {dir.File(QStringLiteral("mivo.sys"))});
        ASSERT_TRUE(holder.Holds());
        ui.boxes.clear();
        ui.promptsShown.clear();
        EXPECT_FALSE(Login("TISK", {{IdOk, password}, {IdOk, password}, {IdOk, password}}));
        EXPECT_EQ(ui.promptsShown.size(), 1) << "nothing asked again";
        ASSERT_EQ(ui.boxes.size(), 1u) << BoxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("právě používá jiný program nebo jiná stanice")))
            << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Heslo nelze ověřit.")));
        EXPECT_FALSE(ui.boxes[0].text.contains(Refused));
    }
    EXPECT_EQ(RawFile(), before) << "no refusal recorded";
    ui.boxes.clear();
    EXPECT_TRUE(Login("TISK", {{IdOk, "HESLO"}})) << "given back, the same password passes";
    EXPECT_TRUE(ui.boxes.empty()) << BoxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(UserFileTest, PasswordChangeAsksAgainUntilTwoEqualNewPasswords)
{
    WriteUserFile({Entry("", "", "SPRAVCE"), Entry("TISK", "", "STARE")});
    ASSERT_TRUE(Login("TISK", {{IdOk, "STARE", F10},
                               {IdOk, ""},
                               {IdOk, "NOVE"}, {IdOk, "JINE"},
                               {IdOk, "STARE"}, {IdOk, "STARE"},
                               {IdOk, "NOVE"}, Cancel,
                               {IdOk, "NOVE"}, {IdOk, "NOVE"}}));
    EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("Nebylo zadáno žádné heslo!"),
                                       QStringLiteral("Nepodařilo se zadat dvakrát stejné heslo!"),
                                       QStringLiteral("Měníte původní heslo na stejné!"),
                                       QStringLiteral("Heslo bylo úspěšně změněno")}));
    EXPECT_TRUE(base::PasswordMatches(Stored(3), "NOVE", true));

    // a cancelled change keeps the login and the password
    ui.boxes.clear();
    EXPECT_TRUE(Login("TISK", {{IdOk, "NOVE", F11}, Cancel}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(base::PasswordMatches(Stored(3), "NOVE", true));
}

TEST_F(UserFileTest, ChangingThePasswordClearsTheUsersCardIdentification)
{
    WriteUserFile({Entry("", "", "SPRAVCE"), Entry("TISK", "", "KARTA", 'A'), Entry("TISK", "", "STARE"),
                   Entry("JINY", "", "KARTA2", 'A')});
    ASSERT_TRUE(Login("TISK", {{IdOk, "STARE", F11}, {IdOk, "NOVE"}, {IdOk, "NOVE"}}));
    EXPECT_EQ(Stored(3).Password, "");
    EXPECT_EQ(Stored(5).Password, "KARTA2");
    EXPECT_TRUE(base::PasswordMatches(Stored(4), "NOVE", true));
}

TEST(UserNameMatchTest, Patterns)
{
    struct TCase {
        const char* pattern;
        const char* value;
        bool matches;
    } cases[] = {
        {"", "TISK", true},      {"*", "TISK", true},      {"*XY", "TISK", true},
        {"TI*", "TISK", true},   {"TI*", "TO", false},     {"TISK", "TISK", true},
        {"TISK", "TISKY", false}, {"TISK*", "TIS", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(base::NameMatches(c.pattern, c.value), c.matches) << c.pattern << " / " << c.value;
}

} // namespace

TEST_F(UserFileTest, ANewUserFileIsValidAndOpensWithTheDefaultPassword)
{
    dir.Write(QStringLiteral("mivo.sys"), base::NewUserFileBytes());
    ASSERT_EQ(base::ValidUserRecordCount(), 2);
    EXPECT_EQ(base::UserHeaderLength(base::ReadUserRecord(1)), 2 * base::UserRecordLength);
    EXPECT_FALSE(RawFile().contains("MIVO")) << "no password readable in the file";
    EXPECT_TRUE(Login("TISK", {{IdOk, "mivo"}}));
    EXPECT_TRUE(Login("TISK", {{IdOk, "", F12}, {IdOk, "mivo"}})) << "the administrator's is the default too";
    EXPECT_FALSE(Login("TISK", {{IdOk, "", F12}, {IdOk, "jine"}, Cancel}));
    EXPECT_EQ(BoxTexts(), QStringList(2, Refused));
    EXPECT_EQ(Stored(2).TotalRefusals, 1) << "the administrator entry counts the refusal";
    ASSERT_TRUE(Login("TISK", {{IdOk, "mivo", F11}, {IdOk, "nove9"}, {IdOk, "nove9"}}));
    EXPECT_EQ(Stored(3).Name, "TISK") << "a user's entry comes after the administrator's";
}

// Another station holds the file against writers (as a file this user may
// only read would refuse them): the password is still checked, and what
// cannot be written is told in Czech instead of ending the program.
TEST_F(UserFileTest, AFileThatCannotBeWrittenStillChecksAndSaysWhy)
{
    WriteUserFile({Entry("", "", "SPRAVCE"), Entry("TISK", "", "HESLO")});
    platform::TFileHandle hold;
    ASSERT_EQ(hold.Open(dir.File(QStringLiteral("mivo.sys")), platform::TAccess::Read, platform::TShare::DenyWrite,
                        platform::TCreation::OpenExisting),
              0);
    EXPECT_TRUE(Login("TISK", {{IdOk, "HESLO"}}));
    EXPECT_TRUE(ui.boxes.empty());

    EXPECT_FALSE(Login("TISK", {{IdOk, "A"}, {IdOk, "B"}, {IdOk, "C"}}));
    ASSERT_EQ(ui.boxes.size(), 4u);
    // another station holds it: told as in use
    EXPECT_TRUE(ui.boxes[2].text.startsWith(QStringLiteral("Soubor \"") + dir.File(QStringLiteral("mivo.sys"))
                                            + QStringLiteral("\" právě používá jiný program nebo jiná stanice")))
        << ui.boxes[2].text;
    EXPECT_TRUE(ui.boxes[2].text.contains(QStringLiteral("Neoprávněný přístup nebyl zaznamenán.")));

    ui.boxes.clear();
    EXPECT_TRUE(Login("TISK", {{IdOk, "HESLO", F11}, {IdOk, "nove9"}, {IdOk, "nove9"}}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Heslo nebylo změněno.")));
    hold.Close();
    EXPECT_TRUE(Login("TISK", {{IdOk, "HESLO"}})) << "the old password stays";
}

namespace {

// Adds new entries with their passwords, as the login does: the group names
// the process, the name its number (both fields hold 8 characters).
const testing_support::TChildEntryRegistrar userAdder("add-users", [](const QStringList& args) {
    testing_support::TScriptedUi ui;
    base::CfgProgramDir = args.value(0);
    const int count = args.value(1).toInt();
    for (int i = 0; i < count; ++i) {
        base::RecordLoginResult(0, "HESLO" + QByteArray::number(i), false, false, "U" + QByteArray::number(i),
                                QByteArray::number(getpid(), 36));
    }
    return ui.boxes.empty() ? 0 : 1;
});

} // namespace

TEST_F(UserFileTest, StationsAddingUsersTogetherLoseNoEntry)
{
    WriteUserFile({Entry("", "", "SPRAVCE")});
    constexpr int Processes = 4;
    constexpr int Entries = 40;
    EXPECT_EQ(testing_support::RunChildrenTogether(QStringLiteral("add-users"), Processes,
                                                   {dir.Path(), QString::number(Entries)}),
              std::vector<int>(Processes, 0));
    ASSERT_EQ(base::ValidUserRecordCount(), 2 + Processes * Entries);
    std::set<std::pair<QByteArray, QByteArray>> entries;
    for (quint32 r = base::UserFirstEntry; r <= quint32(2 + Processes * Entries); ++r) {
        const TUserRecord entry = Stored(r);
        entries.insert({entry.Group, entry.Name});
        if (r % 37 == 0) { // a few passwords, as the digest takes its time
            EXPECT_TRUE(base::PasswordMatches(entry, "HESLO" + entry.Name.mid(1), true)) << r;
        }
    }
    EXPECT_EQ(entries.size(), size_t(Processes * Entries));
}

// Another station holds a record a new entry needs (the record after the
// last entry while it writes its own, the header while it counts it) for
// longer than a moment: the new entry waits for it and is added.
TEST_F(UserFileTest, ANewEntryWaitsForARecordAnotherStationHolds)
{
    WriteUserFile({Entry("", "", "SPRAVCE")});
    const struct {
        quint32 record;
        const char* what;
    } rows[] = {{3, "the record after the last entry"}, {1, "the header"}};
    quint32 count = 2;
    for (const auto& row : rows) {
        platform::TFileHandle other;
        ASSERT_EQ(other.Open(dir.File(QStringLiteral("mivo.sys")), platform::TAccess::ReadWrite,
                             platform::TShare::DenyNone, platform::TCreation::OpenExisting),
                  platform::ErrOk);
        const qint64 offset = qint64(row.record - 1) * base::UserRecordLength;
        ASSERT_EQ(other.LockRange(offset, base::UserRecordLength), platform::ErrOk);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1600));
            other.UnlockRange(offset, base::UserRecordLength);
        });
        const QByteArray name = "NOVY" + QByteArray::number(count);
        EXPECT_NO_THROW(base::RecordLoginResult(0, QByteArray("HESLO"), false, false, name, "SKUPINA")) << row.what;
        release.join();
        ASSERT_EQ(base::ValidUserRecordCount(), qint32(++count)) << row.what;
        EXPECT_EQ(Stored(count).Name, name) << row.what;
        EXPECT_TRUE(base::PasswordMatches(Stored(count), "HESLO", true)) << row.what;
    }
}
