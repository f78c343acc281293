#include "platform/RFolderAccess.h"

#include "platform/RFile.h"
#include "platform/RLinkRule.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Folders below the tree's folder; deeper ones are left as they are.
constexpr int MaxGrantDepth = 128;

struct TIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const TIdentity&) const = default;
};

TIdentity IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

std::function<void(const QByteArray&)>& WalkHook()
{
    static std::function<void(const QByteArray&)> hook;
    return hook;
}

// What the walk may reach: one disk, never a folder kept out; and what it
// left as it was.
struct TBounds {
    dev_t device = 0;
    std::vector<TIdentity> keepOut;
    QList<TLeftAlone> left;
    gid_t formerGroup = gid_t(-1); // entries of it move to group
    gid_t group = gid_t(-1);

    bool Moving() const { return formerGroup != gid_t(-1); }

    bool Excludes(const struct stat& st) const
    {
        return st.st_dev != device || std::find(keepOut.begin(), keepOut.end(), IdentityOf(st)) != keepOut.end();
    }
};

// A regular file that runs with its owner or group: a member's program that
// took the installation's group would run with it.
constexpr mode_t SetIdBits = S_ISUID | S_ISGID;

// The mode an entry gets: folders and regular files the process may change,
// others as they are; a regular file never keeps a set-ID bit.
mode_t GroupMode(const struct stat& st)
{
    const mode_t mode = st.st_mode & 07777;
    const uid_t self = ::geteuid();
    if (self != 0 && st.st_uid != self)
        return mode;
    if (S_ISDIR(st.st_mode))
        return (mode | S_IRGRP | S_IWGRP | S_IXGRP | S_ISGID) & ~mode_t(S_IRWXO);
    if (S_ISREG(st.st_mode))
        return (mode | S_IRGRP | S_IWGRP | ((mode & S_IXUSR) ? S_IXGRP : 0)) & ~mode_t(S_IRWXO | SetIdBits);
    return mode;
}

// Takes the set-ID bits off a regular file through its descriptor; st is
// what it is afterwards. False with errno set.
bool DropSetId(int opened, struct stat& st)
{
    if (!S_ISREG(st.st_mode) || !(st.st_mode & SetIdBits))
        return true;
    return ChangeModeOf(opened, st.st_mode & 07777 & ~SetIdBits) && ::fstat(opened, &st) == 0;
}

// An entry of the former group takes the new one when the process may
// change it; false (and named) when it was left in the former group.
bool MoveGroup(int opened, struct stat& st, TBounds& bounds)
{
    if (!bounds.Moving() || st.st_gid != bounds.formerGroup)
        return true;
    const uid_t self = ::geteuid();
    // the bits go first: the kernel keeps a set-group-ID bit without the
    // group's execute bit on chown, and the mode given afterwards adds that
    int error = self != 0 && st.st_uid != self ? EPERM : 0;
    if (error == 0 && !(DropSetId(opened, st) && ChangeGroupOf(opened, bounds.group) && ::fstat(opened, &st) == 0
                        && DropSetId(opened, st)))
        error = errno;
    if (error == 0)
        return true;
    TLeftAlone left{CurrentPathOf(opened), error, error == EMLINK ? gid_t(-1) : st.st_gid, st.st_uid};
    // a file with another name may be anyone's: no later move takes it either
    left.unmoved = error != EMLINK;
    bounds.left.append(left);
    return false;
}

void Grant(int opened, struct stat& st, TBounds& bounds)
{
    if (!MoveGroup(opened, st, bounds))
        return;
    if (const mode_t mode = GroupMode(st); mode != (st.st_mode & 07777))
        if (!ChangeModeOf(opened, mode) && errno == EMLINK)
            bounds.left.append({CurrentPathOf(opened), EMLINK});
}

// The entry of the name, judged without following a link and opened
// (O_PATH) as judged: nothing swapped in since; -1 when it is gone, swapped
// or not wanted.
int OpenJudgedAt(int folder, const QByteArray& name, const std::function<bool(const struct stat&)>& wanted,
                 struct stat& st)
{
    struct stat judged {};
    if (::fstatat(folder, name.constData(), &judged, AT_SYMLINK_NOFOLLOW) != 0 || !wanted(judged))
        return -1;
    const int entry = ::openat(folder, name.constData(),
                               O_PATH | O_NOFOLLOW | O_CLOEXEC | (S_ISDIR(judged.st_mode) ? O_DIRECTORY : 0));
    if (entry >= 0 && ::fstat(entry, &st) == 0 && IdentityOf(st) == IdentityOf(judged)
        && (st.st_mode & S_IFMT) == (judged.st_mode & S_IFMT))
        return entry;
    if (entry >= 0)
        ::close(entry);
    return -1;
}

// Walks what the folder holds; with grant unset (below a name beginning
// with ".") only the former group's entries are moved.
void GrantFolder(int folder, TBounds& bounds, int depth, bool grant)
{
    QList<QByteArray> names;
    if (const int error = ListEntriesAt(folder, names); error != 0) {
        TLeftAlone left{CurrentPathOf(folder), error};
        left.unmoved = bounds.Moving();
        bounds.left.append(left);
        return;
    }
    if (const auto& hook = WalkHook())
        hook(CurrentPathOf(folder));
    const auto wanted = [&](const struct stat& judged) {
        // no links, pipes, devices, sockets
        return !bounds.Excludes(judged) && (S_ISREG(judged.st_mode) || S_ISDIR(judged.st_mode));
    };
    for (const QByteArray& name : names) {
        // hidden entries are nothing the group is given, but a move leaves none behind
        const bool granted = grant && !name.startsWith('.');
        if (!granted && !bounds.Moving())
            continue;
        struct stat st {};
        const int entry = OpenJudgedAt(folder, name, wanted, st);
        if (entry < 0)
            continue;
        if (granted)
            Grant(entry, st, bounds);
        else
            MoveGroup(entry, st, bounds);
        if (S_ISDIR(st.st_mode) && depth < MaxGrantDepth) {
            GrantFolder(entry, bounds, depth + 1, granted);
        } else if (S_ISDIR(st.st_mode)) {
            TLeftAlone left{CurrentPathOf(entry)};
            left.tooDeep = true;
            left.unmoved = bounds.Moving();
            bounds.left.append(left);
        }
        ::close(entry);
    }
}

// The folder and every folder above it, up to the root.
std::vector<TIdentity> FolderAndAbove(int folder)
{
    std::vector<TIdentity> chain;
    int current = ::dup(folder);
    while (current >= 0 && chain.size() < 4096) {
        struct stat st {};
        if (::fstat(current, &st) != 0 || std::find(chain.begin(), chain.end(), IdentityOf(st)) != chain.end())
            break; // the root is its own parent
        chain.push_back(IdentityOf(st));
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = parent;
    }
    if (current >= 0)
        ::close(current);
    return chain;
}

QByteArray FolderPathBytes(const QString& folder)
{
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

void SetGrantWalkHook(std::function<void(const QByteArray& folder)> hook)
{
    WalkHook() = std::move(hook);
}

namespace {

QList<TLeftAlone> WalkTree(const QString& folder, const QString& installation, const QStringList& keepOut,
                           gid_t formerGroup, bool grant)
{
    if (folder.isEmpty() || installation.isEmpty())
        return {}; // never the current folder in their place
    const int root = OpenFolderByRule(FolderPathBytes(folder));
    const int home = OpenFolderByRule(FolderPathBytes(installation));
    struct stat st {}, homeSt {};
    const bool judged = root >= 0 && home >= 0 && ::fstat(root, &st) == 0 && ::fstat(home, &homeSt) == 0;
    if (home >= 0)
        ::close(home);
    TBounds bounds;
    bounds.formerGroup = formerGroup == homeSt.st_gid ? gid_t(-1) : formerGroup;
    bounds.group = homeSt.st_gid;
    const bool ofFormer = bounds.Moving() && st.st_gid == formerGroup;
    // another user's folder of the former group right in the installation's
    // folder is the installation's to move: the walk names what it may not
    const std::vector<TIdentity> above = judged && ofFormer ? FolderAndAbove(root) : std::vector<TIdentity>();
    const bool inInstallation = above.size() > 1 && above[1] == IdentityOf(homeSt);
    bool outside = !judged || (st.st_uid != homeSt.st_uid && !inInstallation)
                   || (st.st_gid != homeSt.st_gid && !ofFormer);
    for (const QString& kept : keepOut) {
        const int keptFolder = kept.isEmpty() ? -1 : OpenFolderByRule(FolderPathBytes(kept));
        if (keptFolder < 0)
            continue;
        const std::vector<TIdentity> chain = FolderAndAbove(keptFolder);
        ::close(keptFolder);
        if (chain.empty())
            continue;
        bounds.keepOut.push_back(chain.front());
        if (judged && std::find(chain.begin(), chain.end(), IdentityOf(st)) != chain.end())
            outside = true; // it is or holds a folder kept out
    }
    if (!outside) {
        bounds.device = st.st_dev;
        if (grant)
            Grant(root, st, bounds);
        else
            MoveGroup(root, st, bounds);
        GrantFolder(root, bounds, 0, grant);
    }
    if (root >= 0)
        ::close(root);
    return bounds.left;
}

} // namespace

QList<TLeftAlone> GrantGroupAccessTree(const QString& folder, const QString& installation, const QStringList& keepOut,
                                       gid_t formerGroup)
{
    return WalkTree(folder, installation, keepOut, formerGroup, true);
}

QList<TLeftAlone> MoveGroupTree(const QString& folder, const QString& installation, const QStringList& keepOut,
                                gid_t formerGroup)
{
    return formerGroup == gid_t(-1) ? QList<TLeftAlone>() : WalkTree(folder, installation, keepOut, formerGroup, false);
}

QList<TLeftAlone> MoveFilesToFolderGroup(const QString& folder, gid_t formerGroup)
{
    const int opened = folder.isEmpty() ? -1 : OpenFolderByRule(FolderPathBytes(folder));
    struct stat st {};
    TBounds bounds;
    QList<QByteArray> names;
    if (opened < 0 || ::fstat(opened, &st) != 0 || st.st_gid == formerGroup || ListEntriesAt(opened, names) != 0) {
        if (opened >= 0)
            ::close(opened);
        return {};
    }
    bounds.formerGroup = formerGroup;
    bounds.group = st.st_gid;
    const auto wanted = [](const struct stat& judged) { return S_ISREG(judged.st_mode); };
    for (const QByteArray& name : names) {
        struct stat file {};
        const int entry = OpenJudgedAt(opened, name, wanted, file);
        if (entry < 0)
            continue;
        MoveGroup(entry, file, bounds);
        ::close(entry);
    }
    ::close(opened);
    return bounds.left;
}

QString LinePath(const QByteArray& path)
{
    QString line;
    for (const QChar c : QFile::decodeName(path)) {
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            line += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

QString LeftAloneText(const TLeftAlone& entry)
{
    const QString path = LinePath(entry.path);
    if (entry.tooDeep)
        return QStringLiteral("Složka \"%1\" je hlouběji než %2 složek, její obsah zůstal beze změny%3. Přesuňte ji "
                              "výš a spusťte instalaci znovu.")
            .arg(path, QString::number(MaxGrantDepth),
                 entry.unmoved ? QStringLiteral(" (i v dřívější skupině instalace)") : QString());
    if (entry.formerGroup != gid_t(-1)) {
        const QString why = entry.error == EPERM
                                ? QStringLiteral("skupinu jí smí změnit jen její vlastník (%1) nebo root.")
                                      .arg(UserName(entry.owner))
                                : SystemErrorText(WinErrorFromErrno(entry.error));
        return QStringLiteral("Položka \"%1\" zůstala v dřívější skupině instalace \"%2\", členové nové skupiny k ní "
                              "nemají přístup: %3")
            .arg(path, GroupName(entry.formerGroup), why);
    }
    if (entry.error == EMLINK)
        return QStringLiteral("Soubor \"%1\" má více pevných odkazů (může to být soubor jiného uživatele), "
                              "jeho práva zůstala beze změny.")
            .arg(path);
    return QStringLiteral("Složku \"%1\" nelze přečíst (%2), její obsah zůstal beze změny%3.")
        .arg(path, SystemErrorText(WinErrorFromErrno(entry.error)),
             entry.unmoved ? QStringLiteral(" (může v ní zůstat i dřívější skupina instalace)") : QString());
}

namespace {

// The name the user or group database gives the id, else the number.
template <typename TEntry, typename TLookup, typename TNameOf>
QString DatabaseName(TLookup lookup, unsigned id, TNameOf nameOf)
{
    std::vector<char> buffer(16384);
    TEntry entry {};
    TEntry* found = nullptr;
    if (lookup(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(nameOf(*found));
    return QString::number(id);
}

} // namespace

QString UserName(uid_t uid)
{
    return DatabaseName<passwd>(::getpwuid_r, uid, [](const passwd& user) { return user.pw_name; });
}

QString GroupName(gid_t gid)
{
    return DatabaseName<group>(::getgrgid_r, gid, [](const group& found) { return found.gr_name; });
}

QString OwnerNameOf(const QString& path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    const int found = followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    return found == 0 ? UserName(st.st_uid) : QStringLiteral("?");
}

uid_t ProgramsOwner()
{
    struct stat program {};
    return ::stat("/proc/self/exe", &program) == 0 ? program.st_uid : uid_t(0);
}

namespace {

bool OfProgramsOwner(const struct stat& st)
{
    return IsProgramsOwner(st.st_uid);
}

} // namespace

bool IsProgramsOwner(uid_t uid)
{
    return uid == 0 || uid == ProgramsOwner();
}

bool BelongsWithPrograms(const struct stat& st)
{
    return OfProgramsOwner(st) && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// What an entry of the programs must be.
enum class TOwnKind {
    File,          // a file the programs load or read
    Program,       // a file they run
    Folder,        // a folder below the program folder
    ProgramFolder, // the program folder, which the group may add to when it is sticky
};

bool IsFolderKind(TOwnKind kind)
{
    return kind == TOwnKind::Folder || kind == TOwnKind::ProgramFolder;
}

QString NamedWriters(const TFolderRights& folder, TRunUse use);

// Who besides its owner may write in the entry (fstat of its descriptor fd,
// which has a group's or others' write bit): those its ACL names, else its
// group or others.
QString EntryWriters(const struct stat& st, int fd, bool folder)
{
    const TFolderRights rights = fd >= 0 ? FolderRightsOf(fd, st) : FolderRightsFrom(st, QByteArray());
    if (const QString named = rights.untold.isEmpty() ? NamedWriters(rights, TRunUse::Program) : QString();
        !named.isEmpty())
        return folder ? QStringLiteral("Do složky smí podle jejího ACL zapisovat %1 (mohou v ní přejmenovávat a "
                                       "přidávat soubory).")
                            .arg(named)
                      : QStringLiteral("Do souboru smí podle jeho ACL zapisovat %1.").arg(named);
    return folder ? QStringLiteral("Do složky smí zapisovat skupina nebo ostatní (mohou v ní přejmenovávat "
                                   "a přidávat soubory).")
                  : QStringLiteral("Do souboru smí zapisovat skupina nebo ostatní.");
}

// Why the entry (fstat of its own descriptor fd, a link not followed; -1
// when not at hand) is not the programs' own as the kind asks, in Czech;
// empty when it is. A file must have one name unless told otherwise.
QString NotProgramsOwn(const struct stat& st, TOwnKind kind, int fd, bool oneName = true)
{
    const bool folder = IsFolderKind(kind);
    if (S_ISLNK(st.st_mode))
        return folder ? QStringLiteral("Místo složky je tu symbolický odkaz.")
                      : QStringLiteral("Místo souboru je tu symbolický odkaz.");
    if (folder && !S_ISDIR(st.st_mode))
        return QStringLiteral("Nejde o složku.");
    if (!folder && S_ISDIR(st.st_mode))
        return QStringLiteral("Nejde o obyčejný soubor, je to složka.");
    if (!folder && !S_ISREG(st.st_mode))
        return QStringLiteral("Nejde o obyčejný soubor (je to složka, roura nebo zařízení).");
    if (!OfProgramsOwner(st))
        return (folder ? QStringLiteral("Složka patří") : QStringLiteral("Soubor patří"))
               + QStringLiteral(" jinému uživateli (%1), než kterému patří programy.").arg(UserName(st.st_uid));
    // in a sticky folder nobody renames or removes the owner's entries
    const bool sticky = kind == TOwnKind::ProgramFolder && (st.st_mode & S_ISVTX);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
        return EntryWriters(st, fd, folder);
    if (!folder && oneName && st.st_nlink != 1)
        return QStringLiteral("Soubor má ještě další jméno (pevný odkaz).");
    // what the programs save is never executable by its owner: such a file
    // of the programs' owner was put here by the installation
    if (kind == TOwnKind::Program && !(st.st_mode & S_IXUSR))
        return QStringLiteral("Soubor není spustitelný (takový soubor mohl vzniknout uložením z programu, "
                              "instalace jej sem neumístila).");
    return QString();
}

int Refuse(int error, const QString& why, QString* reason)
{
    if (reason)
        *reason = why;
    errno = error;
    return -1;
}

int Failed(QString* reason)
{
    const int error = errno;
    if (error == ELOOP)
        return Refuse(error, QStringLiteral("Cesta k souboru vede přes odkaz, který umístil jiný uživatel."), reason);
    const int code = WinErrorFromErrno(error);
    return Refuse(error, QString::number(code) + QStringLiteral(" - ") + SystemErrorText(code), reason);
}

// The entry the descriptor opened (O_PATH, closed here) when it is the
// programs' own as the kind asks: the descriptor, or the very entry opened
// with the flags; -1 with errno and the reason.
int KeepJudged(int fd, TOwnKind kind, int flags, QString* reason)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return Failed(reason);
    }
    if (const QString why = NotProgramsOwn(st, kind, fd); !why.isEmpty()) {
        ::close(fd);
        const bool rightType = IsFolderKind(kind) ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
        return Refuse(S_ISLNK(st.st_mode) ? ELOOP : rightType ? EPERM : EINVAL, why, reason);
    }
    if (flags == O_PATH)
        return fd;
    const int opened = ReopenJudged(fd, flags);
    return opened >= 0 ? opened : Failed(reason);
}

int OpenProgramsEntry(const QString& path, TOwnKind kind, int flags, QString* reason)
{
    TPlace place;
    if (!place.Find(path))
        return Failed(reason);
    // a link at the name counts only as the programs' own
    const int entry = ::openat(place.Folder(), place.Name().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (entry < 0 || ::fstat(entry, &st) != 0) {
        const int error = errno;
        if (entry >= 0)
            ::close(entry);
        errno = error;
        return Failed(reason);
    }
    ::close(entry);
    if (S_ISLNK(st.st_mode) && !OfProgramsOwner(st)) {
        errno = ELOOP;
        return Failed(reason);
    }
    const int fd = place.Open(O_PATH);
    if (fd < 0)
        return Failed(reason);
    // a second name could stand for any file of its owner's, placed here by
    // another user where hard links are not protected
    return KeepJudged(fd, kind, flags, reason);
}

} // namespace

int OpenProgramsFile(const QString& path, int flags, QString* reason)
{
    return OpenProgramsEntry(path, TOwnKind::File, flags, reason);
}

int OpenProgramToRun(const QString& path, QString* reason)
{
    return OpenProgramsEntry(path, TOwnKind::Program, O_PATH, reason);
}

namespace {

// Links a program's path may go through, as the system allows.
constexpr int MaxLinksOnPath = 40;

// The folders walked down to the entry judged, the root first: ".." goes
// back to the one above, as the system goes.
class TFolderChain
{
public:
    TFolderChain() = default;
    ~TFolderChain()
    {
        for (const int fd : m_folders)
            ::close(fd);
    }
    TFolderChain(const TFolderChain&) = delete;
    TFolderChain& operator=(const TFolderChain&) = delete;

    bool Started() const { return !m_folders.empty(); }
    int Top() const { return m_folders.back(); }
    void Push(int fd, const QByteArray& name = QByteArray())
    {
        m_folders.push_back(fd);
        m_names.push_back(name);
    }
    void Up()
    {
        if (m_folders.size() > 1) {
            ::close(m_folders.back());
            m_folders.pop_back();
            m_names.pop_back();
        }
    }
    void ToRoot()
    {
        while (m_folders.size() > 1)
            Up();
    }
    // The top folder's path by the names walked (links as their targets).
    QByteArray Path() const
    {
        QByteArray path;
        for (std::size_t i = 1; i < m_names.size(); ++i)
            path += '/' + m_names[i];
        return path.isEmpty() ? QByteArrayLiteral("/") : path;
    }

private:
    std::vector<int> m_folders;
    std::vector<QByteArray> m_names;
};

// The folder's path as the system tells it (through /proc), else as it was
// walked to, where /proc cannot be read.
QString PathOfFolder(int fd, const QByteArray& walked = QByteArray())
{
    const QByteArray path = CurrentPathOf(fd);
    return QFile::decodeName(path.isEmpty() ? walked : path);
}

// Whether the runner's entries count as root's on the way of a path so used.
bool RunnersCount(TRunUse use)
{
    return use == TRunUse::Output || use == TRunUse::WorkFolder;
}

// Whose entries a path the programs use may go through: root's and the
// programs' owner's, and for a file they write or a folder a command runs in
// the runner's too.
bool OfTrusted(const struct stat& st, TRunUse use)
{
    return OfProgramsOwner(st) || (RunnersCount(use) && st.st_uid == ::geteuid());
}

// Who else the path's entries may belong to, for the reasons.
QString TrustedOwners(TRunUse use)
{
    return RunnersCount(use) ? QStringLiteral("než kterému patří programy nebo který je spustil")
                                  : QStringLiteral("než kterému patří programy");
}

// Why a folder on a program's path is not the programs' (fstat of it).
QString ForeignFolder(const struct stat& st, int fd, const QByteArray& walked, TRunUse use)
{
    if (OfTrusted(st, use))
        return QString();
    return QStringLiteral("Složka \"%1\" patří jinému uživateli (%2), %3.")
        .arg(PathOfFolder(fd, walked), UserName(st.st_uid), TrustedOwners(use));
}

// Whether the user counts as root's on a path so used: root, the programs'
// owner, and the runner where its entries count.
bool TrustedUser(uid_t uid, TRunUse use)
{
    return IsProgramsOwner(uid) || (RunnersCount(use) && uid == ::geteuid());
}

// The bits of an access entry.
constexpr unsigned MayWrite = 2, MaySearch = 1;

bool MayChangeEntries(unsigned perm)
{
    return (perm & (MayWrite | MaySearch)) == (MayWrite | MaySearch);
}

// More than an extended attribute holds: an access ACL is read whole or not at all.
constexpr qsizetype MaxAclBytes = 65536;

// The ACL in the binary form the system keeps it (a version 2 header, then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit id, all little
// endian); false when it is not that.
bool ParseAccessAcl(const unsigned char* bytes, size_t size, TFolderRights& rights)
{
    const auto u16 = [&](size_t at) { return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8; };
    const auto u32 = [&](size_t at) { return unsigned(u16(at)) | unsigned(u16(at + 2)) << 16; };
    enum : unsigned { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    if (size < 4 || (size - 4) % 8 != 0 || u32(0) != 2)
        return false;
    unsigned seen = 0, mask = 7;
    for (size_t at = 4; at < size; at += 8) {
        const unsigned tag = u16(at), perm = u16(at + 2), id = u32(at + 4);
        if (perm & ~7u)
            return false;
        if (tag != User && tag != Group && (seen & tag))
            return false; // each of the others stands once
        seen |= tag;
        switch (tag) {
        case UserObj: rights.ownerPerm = perm; break;
        case User: rights.users.push_back({id, perm}); break;
        case GroupObj: rights.groupPerm = perm; break;
        case Group: rights.groups.push_back({id, perm}); break;
        case Mask: mask = perm; break;
        case Other: rights.otherPerm = perm; break;
        default: return false;
        }
    }
    const unsigned required = UserObj | GroupObj | Other;
    if ((seen & required) != required || ((seen & (User | Group)) && !(seen & Mask)))
        return false;
    rights.groupPerm &= mask;
    for (TFolderRights::TNamed& named : rights.users)
        named.perm &= mask;
    for (TFolderRights::TNamed& named : rights.groups)
        named.perm &= mask;
    rights.acl = true;
    return true;
}

} // namespace

TFolderRights FolderRightsFrom(const struct stat& st, const QByteArray& acl)
{
    TFolderRights rights;
    rights.owner = st.st_uid;
    rights.group = st.st_gid;
    rights.ownerPerm = (st.st_mode >> 6) & 7;
    rights.groupPerm = (st.st_mode >> 3) & 7;
    rights.otherPerm = st.st_mode & 7;
    rights.sticky = st.st_mode & S_ISVTX;
    if (acl.isEmpty())
        return rights;
    if (TFolderRights parsed = rights;
        ParseAccessAcl(reinterpret_cast<const unsigned char*>(acl.constData()), size_t(acl.size()), parsed))
        return parsed;
    rights.untold = QStringLiteral("neznámý tvar seznamu");
    return rights;
}

namespace {

// The descriptors' entries in /proc can be read: /proc is mounted where
// this process sees its own descriptors.
bool DescriptorsReadable()
{
    struct statfs fs {};
    return ::statfs("/proc/self/fd", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Why an ACL could not be read (errno of reading it), in Czech.
QString AclReadFailure(int error)
{
    if (!DescriptorsReadable())
        return QStringLiteral("práva se čtou přes systém souborů /proc, který nelze číst: není připojen, nebo je "
                              "připojen s omezením");
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("systém čtení odepřel");
    case EIO: return QStringLiteral("chyba čtení disku nebo síťového úložiště");
    case ESTALE: return QStringLiteral("složka síťového úložiště již neplatí");
    case ENOMEM: return QStringLiteral("nedostatek paměti");
    case ERANGE:
    case E2BIG: return QStringLiteral("seznam je delší, než jaký systém dovoluje");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("složka mezitím zmizela");
    default: {
        const char* name = ::strerrorname_np(error);
        return QStringLiteral("systém seznam nevydal (chyba %1)")
            .arg(name ? QString::fromLatin1(name) : QString::number(error));
    }
    }
}

} // namespace

TFolderRights FolderRightsOf(int fd, const struct stat& st)
{
    // through the descriptor's entry in /proc, which leads to the very folder: a descriptor opened only to
    // name it takes no extended attributes
    QByteArray acl(MaxAclBytes, '\0');
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::getxattr(entry.constData(), "system.posix_acl_access", acl.data(), size_t(acl.size()));
    if (const int error = errno; size < 0 && error != ENODATA && error != EOPNOTSUPP) {
        TFolderRights rights = FolderRightsFrom(st, QByteArray());
        rights.untold = AclReadFailure(error);
        return rights;
    }
    acl.truncate(size < 0 ? 0 : size);
    if (size == 0)
        acl = QByteArrayLiteral("x"); // an empty list is no ACL of the system's form
    return FolderRightsFrom(st, acl);
}

namespace {

// One who may rename in a folder besides its owner: a user or a group its
// ACL names, its owning group, or anyone (its others).
struct TRenamer {
    enum class TKind { User, Group, Anyone } kind;
    unsigned id = 0;
};

// Who may rename in the folder besides its owner and those its entries
// count as root's; a user or group the ACL names to write counts too.
std::vector<TRenamer> RenamersOf(const TFolderRights& folder, TRunUse use)
{
    std::vector<TRenamer> renamers;
    for (const TFolderRights::TNamed& user : folder.users)
        if ((user.perm & MayWrite) && !TrustedUser(uid_t(user.id), use))
            renamers.push_back({TRenamer::TKind::User, user.id});
    if (folder.groupPerm & MayWrite)
        renamers.push_back({TRenamer::TKind::Group, folder.group});
    for (const TFolderRights::TNamed& group : folder.groups)
        if (group.perm & MayWrite)
            renamers.push_back({TRenamer::TKind::Group, group.id});
    if (folder.otherPerm & MayWrite)
        renamers.push_back({TRenamer::TKind::Anyone});
    return renamers;
}

// Why a renamer may not add, remove and change every entry of the folder
// (its rights), in Czech; empty when it may. Who holds which group is not
// told by the folder: a group passes where its own entry lets it and every
// user the ACL names may do all too (a member may be one of them), or where
// every entry but the owner's does; a user where its own entry lets it, or
// every entry but the owner's does; anyone where every entry but the
// owner's does.
QString RenamerBarred(const TFolderRights& entry, const TRenamer& renamer, TRunUse use)
{
    const auto closedTo = [&](const QString& who, bool group = true) {
        const QString acl = !entry.acl ? QString()
                            : group    ? QStringLiteral(" podle jejího ACL; výpis ls ukazuje u skupiny jeho masku")
                                       : QStringLiteral(" podle jejího ACL");
        return QStringLiteral("Složka na tom místě je uzavřena jejich zápisu (%1%2), mohli ji tam tedy "
                              "přejmenovat z jiného místa.")
            .arg(who, acl);
    };
    const auto user = [](unsigned id) { return QStringLiteral("uživatele \"%1\"").arg(UserName(uid_t(id))); };
    const auto group = [](unsigned id) { return QStringLiteral("skupiny \"%1\"").arg(GroupName(gid_t(id))); };
    // a member of any group may be a user the ACL names
    if (renamer.kind != TRenamer::TKind::User)
        for (const TFolderRights::TNamed& named : entry.users)
            if (!MayChangeEntries(named.perm) && !TrustedUser(uid_t(named.id), use))
                return closedTo(user(named.id), false);
    QString groupClass;
    if (!MayChangeEntries(entry.groupPerm))
        groupClass = group(entry.group);
    for (const TFolderRights::TNamed& named : entry.groups)
        if (groupClass.isEmpty() && !MayChangeEntries(named.perm))
            groupClass = group(named.id);
    // as others, where no group entry of the folder takes them
    const QString asOthers = !groupClass.isEmpty()                ? closedTo(groupClass)
                             : !MayChangeEntries(entry.otherPerm) ? closedTo(QStringLiteral("ostatních"), false)
                                                                  : QString();
    switch (renamer.kind) {
    case TRenamer::TKind::Anyone:
        return asOthers;
    case TRenamer::TKind::Group: {
        const gid_t id = gid_t(renamer.id);
        bool named = entry.group == id, may = entry.group == id && MayChangeEntries(entry.groupPerm);
        for (const TFolderRights::TNamed& other : entry.groups)
            if (other.id == id) {
                named = true;
                may = may || MayChangeEntries(other.perm);
            }
        if (may)
            return QString();
        if (named)
            return closedTo(group(id));
        if (asOthers.isEmpty())
            return QString();
        return QStringLiteral("Složka na tom místě patří skupině \"%1\", ne skupině%2 \"%3\", která smí "
                              "přejmenovávat ve složce nad ní: její členové v ní nesmí vše, mohli ji tam tedy "
                              "přejmenovat z jiného místa.")
            .arg(GroupName(entry.group), id == InstallationGroup() ? QStringLiteral(" instalace") : QString(),
                 GroupName(id));
    }
    case TRenamer::TKind::User:
        break;
    }
    // a user's processes may hold other groups than the databases say: its own entry lets it, or every
    // entry that may take it
    const uid_t id = uid_t(renamer.id);
    const auto named = std::find_if(entry.users.begin(), entry.users.end(),
                                    [&](const TFolderRights::TNamed& one) { return one.id == id; });
    const bool may = id == entry.owner         ? MayChangeEntries(entry.ownerPerm)
                     : named != entry.users.end() ? MayChangeEntries(named->perm)
                                                  : asOthers.isEmpty();
    return may ? QString()
               : QStringLiteral("Složka na tom místě je uzavřena zápisu uživatele \"%1\", kterému ACL složky nad "
                                "ní dovoluje v ní přejmenovávat; mohl ji tam tedy přejmenovat z jiného místa.")
                     .arg(UserName(id));
}

} // namespace

QString KeptFromRenamers(const TFolderRights& folder, const TFolderRights& entry, TRunUse use)
{
    if (!folder.untold.isEmpty())
        return QStringLiteral("Nelze zjistit, komu dovoluje přejmenovávat seznam přístupových práv (ACL) složky "
                              "nad ní (%1), proto se složka na tom místě nepoužije.")
            .arg(folder.untold);
    if (!entry.untold.isEmpty())
        return QStringLiteral("Seznam přístupových práv (ACL) složky na tom místě nelze přečíst (%1), nelze tedy "
                              "posoudit, zda v ní smí vše ti, kdo ji mohli přejmenovat z jiného místa.")
            .arg(entry.untold);
    if (entry.sticky)
        return QStringLiteral("Složka na tom místě má nastaven bit sticky (t): položky jiných v ní nesmí mazat ani "
                              "přejmenovávat, mohli ji tam tedy přejmenovat z jiného místa.");
    for (const TRenamer& renamer : RenamersOf(folder, use))
        if (const QString why = RenamerBarred(entry, renamer, use); !why.isEmpty())
            return why;
    return QString();
}

namespace {

// Who the folder's ACL lets write besides its owner, for the reasons:
// empty where the folder has no ACL naming anyone (or it names nobody who
// counts).
QString NamedWriters(const TFolderRights& folder, TRunUse use)
{
    if (folder.users.empty() && folder.groups.empty())
        return QString();
    QStringList who;
    for (const TRenamer& renamer : RenamersOf(folder, use))
        who << (renamer.kind == TRenamer::TKind::User    ? QStringLiteral("uživatel \"%1\"").arg(UserName(renamer.id))
                : renamer.kind == TRenamer::TKind::Group ? QStringLiteral("skupina \"%1\"").arg(GroupName(renamer.id))
                                                         : QStringLiteral("ostatní"));
    return who.join(QStringLiteral(", "));
}

// Why another user may rename the entry (its fstat) in the folder (its fstat
// and descriptor) away or put another in its place; empty when only root
// and the programs' owner (and the runner, as the use allows) may. The
// mode's group bits bound what an ACL lets anyone but the owner do (they are
// its mask), so a folder they close is closed whatever its ACL names.
// walked: the folder's path as walked to; untold: set when its rights
// cannot be told (the reason says so then).
QString OthersMayReplace(const struct stat& folder, int folderFd, const QByteArray& walked, const struct stat& entry,
                         const QByteArray& name, TRunUse use, bool& untold)
{
    untold = false;
    const mode_t open = folder.st_mode & (S_IWGRP | S_IWOTH);
    if (!open || ((folder.st_mode & S_ISVTX) && OfTrusted(entry, use)))
        return QString();
    if (folder.st_mode & S_ISVTX)
        return QStringLiteral("\"%1\" ve složce \"%2\", do které smí zapisovat i jiní, patří jinému uživateli (%3), "
                              "%4.")
            .arg(QFile::decodeName(name), PathOfFolder(folderFd, walked), UserName(entry.st_uid),
                 TrustedOwners(use));
    const TFolderRights rights = FolderRightsOf(folderFd, folder);
    if (!rights.untold.isEmpty()) {
        // the mode's group bits may be the mask of an ACL naming others
        untold = true;
        return QStringLiteral("Do složky \"%1\" smí podle jejího režimu zapisovat i jiní, ale kdo, nelze zjistit "
                              "(%2), proto se \"%3\" v ní nepoužije: mohli jej tam přejmenovat nebo dát na jeho "
                              "místo jiný obsah.")
            .arg(PathOfFolder(folderFd, walked), rights.untold, QFile::decodeName(name));
    }
    if (RenamersOf(rights, use).empty())
        return QString(); // its ACL lets write only those whose entries count as root's
    if (const QString named = NamedWriters(rights, use); !named.isEmpty())
        return QStringLiteral("Do složky \"%1\" smí podle jejího ACL zapisovat %2 (mohou v ní přejmenovat \"%3\" a "
                              "dát na jeho místo jiný obsah).")
            .arg(PathOfFolder(folderFd, walked), named, QFile::decodeName(name));
    const QString who = open == S_IWGRP   ? QStringLiteral("skupina (může")
                        : open == S_IWOTH ? QStringLiteral("ostatní (mohou")
                                          : QStringLiteral("skupina i ostatní (mohou");
    return QStringLiteral("Do složky \"%1\" smí zapisovat %2 v ní přejmenovat \"%3\" a dát na jeho místo jiný "
                          "obsah).")
        .arg(PathOfFolder(folderFd, walked), who, QFile::decodeName(name));
}

// What a link (an O_PATH descriptor of it) leads to; empty with errno set.
QByteArray LinkTarget(int fd)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(fd, "", target.data(), target.size());
    if (length < 0)
        return QByteArray();
    if (length >= target.size()) {
        errno = ENAMETOOLONG;
        return QByteArray();
    }
    target.truncate(length);
    if (target.isEmpty())
        errno = ENOENT;
    return target;
}

// Whether the entry (a descriptor) lies on /proc, whose links ("self",
// "cwd", "fd/3") lead elsewhere for each process that reads them.
bool OnProcFileSystem(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

void PutInFront(std::deque<QByteArray>& parts, const QByteArray& path)
{
    const QList<QByteArray> names = path.split('/');
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        if (!name->isEmpty())
            parts.push_front(*name);
}

// An absolute path walked from the root as the system walks it: each entry
// named from the folder reached, "." and ".." taken as the system takes
// them, a link's target walked in its place.
class TPathWalk
{
public:
    explicit TPathWalk(const QByteArray& path)
    {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return;
        m_chain.Push(root);
        PutInFront(m_parts, path);
    }

    bool Started() const { return m_chain.Started(); }
    int Folder() const { return m_chain.Top(); }
    // Folder()'s path as walked to, for what /proc cannot tell.
    QByteArray Walked() const { return m_chain.Path(); }
    bool AtEnd() const { return m_parts.empty(); }

    // The next name to open in Folder(); false at the path's end.
    bool Next(QByteArray& name)
    {
        while (!m_parts.empty()) {
            name = m_parts.front();
            m_parts.pop_front();
            m_name = name;
            if (name == "..")
                m_chain.Up();
            else if (name != ".")
                return true;
        }
        return false;
    }

    // The folder entered (its descriptor, kept from now on).
    void Enter(int folder) { m_chain.Push(folder, m_name); }

    // The link (its descriptor) walked in its place, closed then: 0, or
    // ELOOP past the system's number of links, else errno of reading it
    // (the descriptor is left open then).
    int Follow(int link)
    {
        if (++m_links > MaxLinksOnPath)
            return ELOOP;
        const QByteArray target = LinkTarget(link);
        if (target.isEmpty())
            return errno;
        ::close(link);
        if (target.startsWith('/'))
            m_chain.ToRoot();
        PutInFront(m_parts, target);
        return 0;
    }

private:
    TFolderChain m_chain;
    std::deque<QByteArray> m_parts;
    QByteArray m_name; // the last one Next gave
    int m_links = 0;
};

int RefuseEntry(int fd, int error, const QString& why, uid_t owner, QString* reason, uid_t* ownerOut)
{
    if (fd >= 0)
        ::close(fd);
    if (ownerOut)
        *ownerOut = owner;
    return Refuse(error, why, reason);
}

int FailedEntry(int fd, QString* reason)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
    return Failed(reason);
}

} // namespace

int OpenProgramToRunByPath(const QString& path, TRunUse use, QString* reason, uid_t* owner)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/'))
        return Refuse(EINVAL, QStringLiteral("Cesta k programu není úplná."), reason);
    const bool output = use == TRunUse::Output;
    TPathWalk walk(bytes);
    struct stat folder {};
    if (!walk.Started() || ::fstat(walk.Folder(), &folder) != 0)
        return Failed(reason);
    if (const QString why = ForeignFolder(folder, walk.Folder(), walk.Walked(), use); !why.isEmpty())
        return RefuseEntry(-1, EPERM, why, folder.st_uid, reason, owner);
    QByteArray name;
    while (walk.Next(name)) {
        const int entry = ::openat(walk.Folder(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (entry < 0 && errno == ENOENT && output && ::fstat(walk.Folder(), &folder) == 0) {
            // the shell would make it here: only where nobody else may put a name first
            if (folder.st_mode & (S_IWGRP | S_IWOTH))
                return RefuseEntry(-1, EPERM,
                                   QStringLiteral("\"%1\" ve složce \"%2\" zatím není a do složky smí zapisovat i "
                                                  "jiní: mohou jej předem vytvořit, i jako odkaz jinam.")
                                       .arg(QFile::decodeName(name), PathOfFolder(walk.Folder(), walk.Walked())),
                                   folder.st_uid, reason, owner);
            return ::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 0);
        }
        if (entry < 0 || ::fstat(walk.Folder(), &folder) != 0 || ::fstat(entry, &st) != 0)
            return FailedEntry(entry, reason);
        if (OnProcFileSystem(entry))
            return RefuseEntry(entry, EXDEV,
                               QStringLiteral("Cesta \"%1\" vede do systému souborů /proc (\"%2\" ve složce \"%3\"): "
                                              "jeho odkazy vedou podle procesu, který je čte, jinam, proto se "
                                              "nic touto cestou nespouští.")
                                   .arg(path, QFile::decodeName(name), PathOfFolder(walk.Folder(), walk.Walked())),
                               st.st_uid, reason, owner);
        if (S_ISLNK(st.st_mode) && !OfTrusted(st, use))
            return RefuseEntry(entry, ELOOP,
                               QStringLiteral("Odkaz \"%1\" ve složce \"%2\" patří jinému uživateli (%3), %4.")
                                   .arg(QFile::decodeName(name), PathOfFolder(walk.Folder(), walk.Walked()), UserName(st.st_uid),
                                        TrustedOwners(use)),
                               st.st_uid, reason, owner);
        bool untold = false;
        if (const QString why = OthersMayReplace(folder, walk.Folder(), walk.Walked(), st, name, use, untold);
            !why.isEmpty()) {
            // rights not told give nothing to weigh
            if (use != TRunUse::WorkFolder || untold)
                return RefuseEntry(entry, EPERM, why, st.st_uid, reason, owner);
            // a folder a command runs in is used by its descriptor, so what others rename there later is not
            // it; what they could have put at its name before is taken only when it gives them nothing: no
            // link, and a folder they may write in anyway (another user's folder is refused as such below)
            if (S_ISLNK(st.st_mode))
                return RefuseEntry(entry, EPERM,
                                   why + QStringLiteral(" Odkaz na tom místě mohli nastražit oni: složka, kterou "
                                                        "odkaz pojmenuje, nemusí být ta zamýšlená."),
                                   st.st_uid, reason, owner);
            if (S_ISDIR(st.st_mode) && OfTrusted(st, use))
                if (const QString kept
                    = KeptFromRenamers(FolderRightsOf(walk.Folder(), folder), FolderRightsOf(entry, st), use);
                    !kept.isEmpty())
                    return RefuseEntry(entry, EPERM, why + QLatin1Char(' ') + kept, st.st_uid, reason, owner);
        }
        if (S_ISLNK(st.st_mode)) {
            const int error = walk.Follow(entry);
            if (error == ELOOP)
                return RefuseEntry(entry, ELOOP, QStringLiteral("Cesta vede přes příliš mnoho symbolických odkazů."),
                                   st.st_uid, reason, owner);
            if (error != 0)
                return FailedEntry(entry, reason);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            walk.Enter(entry);
            if (const QString why = ForeignFolder(st, entry, walk.Walked(), use); !why.isEmpty())
                return RefuseEntry(-1, EPERM, why, st.st_uid, reason, owner);
            continue;
        }
        if (!walk.AtEnd() || use == TRunUse::Folder || use == TRunUse::WorkFolder) {
            ::close(entry);
            errno = ENOTDIR;
            return Failed(reason);
        }
        // a second name matters only where others may add names
        const bool othersWrite = folder.st_mode & (S_IWGRP | S_IWOTH);
        if (output) {
            // what is written is data: the file only must be the one meant
            if (S_ISCHR(st.st_mode) && st.st_uid == 0)
                return entry;
            if (!S_ISREG(st.st_mode))
                return RefuseEntry(entry, EINVAL,
                                   QStringLiteral("Na místě souboru je roura, zařízení nebo soket, ne obyčejný "
                                                  "soubor."),
                                   st.st_uid, reason, owner);
            if (!OfTrusted(st, use))
                return RefuseEntry(entry, EPERM,
                                   QStringLiteral("Soubor patří jinému uživateli (%1), %2.")
                                       .arg(UserName(st.st_uid), TrustedOwners(use)),
                                   st.st_uid, reason, owner);
            if (othersWrite && st.st_nlink != 1)
                return RefuseEntry(entry, EPERM, QStringLiteral("Soubor má ještě další jméno (pevný odkaz)."),
                                   st.st_uid, reason, owner);
            return entry;
        }
        if (!S_ISREG(st.st_mode))
            return RefuseEntry(entry, EINVAL,
                               QStringLiteral("Na místě programu je roura, zařízení nebo soket, ne program."),
                               st.st_uid, reason, owner);
        const QString why
            = NotProgramsOwn(st, use == TRunUse::Program ? TOwnKind::Program : TOwnKind::File, entry, othersWrite);
        if (!why.isEmpty())
            return RefuseEntry(entry, EPERM, why, st.st_uid, reason, owner);
        return entry;
    }
    if (use == TRunUse::Folder) {
        // a name looked up there may be added by whoever may write in it, sticky or not
        struct stat last {};
        if (::fstat(walk.Folder(), &last) != 0)
            return Failed(reason);
        if (last.st_mode & (S_IWGRP | S_IWOTH))
            return RefuseEntry(-1, EPERM,
                               QStringLiteral("Do složky \"%1\" smí přidávat soubory i jiní uživatelé.")
                                   .arg(PathOfFolder(walk.Folder(), walk.Walked())),
                               last.st_uid, reason, owner);
        return ::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 0);
    }
    if (use == TRunUse::WorkFolder)
        return ::fcntl(walk.Folder(), F_DUPFD_CLOEXEC, 0);
    struct stat last {};
    ::fstat(walk.Folder(), &last);
    return RefuseEntry(-1, EISDIR,
                       output ? QStringLiteral("Na místě souboru je složka.")
                              : QStringLiteral("Na místě programu je složka, ne program."),
                       last.st_uid, reason, owner);
}

bool PathLeadsThroughProc(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (!bytes.startsWith('/'))
        return false;
    TPathWalk walk(bytes);
    QByteArray name;
    while (walk.Started() && walk.Next(name)) {
        const int entry = ::openat(walk.Folder(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (entry < 0)
            return false; // nothing there (yet): what is placed later is no link the walk saw
        const bool proc = OnProcFileSystem(entry);
        if (proc || ::fstat(entry, &st) != 0 || !(S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))) {
            ::close(entry);
            return proc;
        }
        if (S_ISDIR(st.st_mode)) {
            walk.Enter(entry);
        } else if (walk.Follow(entry) != 0) {
            ::close(entry);
            return false;
        }
    }
    return false;
}

int OpenProgramsFolder(const QString& programFolder, const QList<QByteArray>& below, QString* refused,
                       QString* reason)
{
    QByteArray path = FolderPathBytes(programFolder);
    if (refused)
        *refused = QFile::decodeName(path);
    const int top = OpenFolderByRule(path);
    int current = top < 0 ? Failed(reason) : KeepJudged(top, TOwnKind::ProgramFolder, O_PATH, reason);
    for (const QByteArray& name : below) {
        if (current < 0)
            return -1;
        path += '/' + name;
        if (refused)
            *refused = QFile::decodeName(path);
        // each level from the one judged above it, a link never followed
        const int next = name.isEmpty() || name == "." || name == ".." || name.contains('/')
                             ? (errno = EINVAL, -1)
                             : ::openat(current, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(current);
        errno = error;
        current = next < 0 ? Failed(reason) : KeepJudged(next, TOwnKind::Folder, O_PATH, reason);
    }
    return current;
}

int OpenProgramsFileAt(int folder, const QByteArray& name, int flags, QString* reason)
{
    const int entry = name.isEmpty() || name.contains('/') ? (errno = EINVAL, -1)
                                                           : ::openat(folder, name.constData(),
                                                                      O_PATH | O_NOFOLLOW | O_CLOEXEC);
    return entry < 0 ? Failed(reason) : KeepJudged(entry, TOwnKind::File, flags, reason);
}

bool BelongsWithPrograms(const QString& file)
{
    const int fd = OpenProgramsFile(file);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FolderIsOrHolds(int folder, int inner)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::vector<TIdentity> chain = FolderAndAbove(inner);
    return std::find(chain.begin(), chain.end(), IdentityOf(st)) != chain.end();
}

unsigned UseGroupCreationMask()
{
    return ::umask(S_IRWXO);
}

mode_t CreationMask()
{
    // the system tells it without the change umask(2) makes to read it
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(4096); !line.isEmpty(); line = status.readLine(4096)) {
            bool ok = false;
            const uint mask = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok && mask <= 0777)
                return mode_t(mask);
        }
    }
    const mode_t mask = ::umask(S_IRWXO);
    ::umask(mask);
    return mask;
}

namespace {

gid_t& InstallationGroupSet()
{
    static gid_t group = gid_t(-1);
    return group;
}

} // namespace

gid_t InstallationGroup()
{
    if (InstallationGroupSet() != gid_t(-1))
        return InstallationGroupSet();
    struct stat program {};
    return ::stat("/proc/self/exe", &program) == 0 ? program.st_gid : ::getegid();
}

void SetInstallationGroup(gid_t group)
{
    InstallationGroupSet() = group;
}

} // namespace platform
