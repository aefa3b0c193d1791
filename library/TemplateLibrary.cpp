/*
 * Keeps the template library: a tree of TZqNode groups and templates that is stored as
 * Templates.dat in the data folder, whose template nodes refer by id to .tpl files beside it.
 * ReadLibrary and WriteLibrary convert between the tree and the file's records. Each text keeps
 * its bytes as read next to the decoded string, and both are handed to the writer. TZqLibrary owns
 * the tree. Every edit goes through Change, which locks, re-reads a file another process altered,
 * finds the caller's nodes again with Locator, applies the edit and saves. On failure it restores
 * the last saved tree. Edits need a successful Load first.
 */
#include "TemplateLibrary.h"

#include "base/AtomicFile.h"
#include "base/ByteStream.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "model/TemplateChecks.h"
#include "model/ZqTemplate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using zq::Error;

// ---------------------------------------------------------------- nodes

TZqNode::TZqNode(TZqNode* parent, TZqNodeKind kind, const QString& name) : Parent(parent), Name(name), Kind(kind) {}

bool TZqNode::IsWithin(const TZqNode* node) const
{
    // The walk starts at this node, so a node counts as within itself. The cost is one step per
    // level up.
    for (const TZqNode* n = this; n; n = n->Parent)
        if (n == node)
            return true;
    return false;
}

TZqNode* TZqNode::Append(std::unique_ptr<TZqNode> child)
{
    // Parent is reset so that a subtree detached with Take belongs to its new place. The returned
    // pointer stays owned by Children.
    child->Parent = this;
    Children.push_back(std::move(child));
    return Children.back().get();
}

// Ownership passes to the caller with Parent cleared. The result is nullptr when `child` is not a
// direct child.
std::unique_ptr<TZqNode> TZqNode::Take(const TZqNode* child)
{
    for (auto it = Children.begin(); it != Children.end(); ++it)
        if (it->get() == child) {
            std::unique_ptr<TZqNode> taken = std::move(*it);
            Children.erase(it);
            taken->Parent = nullptr;
            return taken;
        }
    return nullptr;
}

// The root has depth 0 and its children depth 1.
int TZqNode::Depth() const
{
    int depth = 0;
    for (const TZqNode* n = Parent; n; n = n->Parent)
        ++depth;
    return depth;
}

int TZqNode::Height() const
{
    // A template or an empty group has height 0; a group holding one template has height 1.
    int height = 0;
    for (const auto& c : Children)
        height = std::max(height, c->Height() + 1);
    return height;
}

int TZqNode::Index() const
{
    // The result is -1 for the root, or for a node its parent does not list.
    if (!Parent)
        return -1;
    for (size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- Templates.dat

namespace {

// The smallest record: three empty texts (4 bytes each), the kind, two flags
// and the two reserved words, and the child count.
constexpr int kMinRecordBytes = 4 + 1 + 4 + 1 + 4 + 4 + 1 + 4 + 4;
// Reads one record and then its children recursively in pre-order. The depth limit bounds the
// recursion whatever the file claims.
std::unique_ptr<TZqNode> readNode(zq::ByteReader& r, TZqNode* parent, int depth)
{
    if (depth > kMaxLibraryDepth)
        throw Error(QStringLiteral("分组嵌套超过 %1 层").arg(kMaxLibraryDepth));
    const QByteArray nameBytes = r.rawStr();
    const QString name = zq::fromGbk(nameBytes);
    const std::uint8_t kind = r.u8();
    // Only the top record may be the root, and every record below must be a group or a template.
    if (parent ? (kind != nkGroup && kind != nkTemplate) : kind != nkRoot)
        throw Error(QStringLiteral("节点“%1”的类型 %2 无效").arg(name).arg(kind));
    auto node = std::make_unique<TZqNode>(parent, static_cast<TZqNodeKind>(kind), name);
    // The raw bytes are kept beside the decoded name and handed back to the writer on save.
    node->NameBytes = nameBytes;
    node->FileNameBytes = r.rawStr();
    node->FileName = zq::fromGbk(node->FileNameBytes);
    node->IsChequeTemplate = r.u8() != 0;
    node->Reserved1 = r.i32();
    node->Reserved2 = r.i32();
    node->IsMyTemplate = r.u8() != 0;
    node->AliasBytes = r.rawStr();
    node->Alias = zq::fromGbk(node->AliasBytes);
    // kMinRecordBytes (27: three 4-byte empty texts, kind, flags, two reserved words, count) is
    // the least one child record can take, and it is passed along with the count.
    const std::int32_t count = r.count(kMinRecordBytes);
    if (kind == nkTemplate && count != 0)
        throw Error(QStringLiteral("模板“%1”不能含有子节点").arg(name));
    // The id form of "__", 32 hex digits and "__" also keeps every template's file name inside the
    // data folder.
    if (kind == nkTemplate && !IsTemplateId(node->FileName))
        throw Error(QStringLiteral("模板“%1”的标识“%2”无效").arg(name, node->FileName.left(80)));
    node->Children.reserve(static_cast<size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        node->Children.push_back(readNode(r, node.get(), depth + 1));
    return node;
}

void writeText(zq::ByteWriter& w, const QString& text, const QByteArray& read = {})
{
    // A text the writer reports as not storable aborts the whole write with the text named.
    if (!w.str(text, read))
        throw Error(QStringLiteral("“%1”中含有无法保存的字符").arg(text));
}

void writeNode(zq::ByteWriter& w, const TZqNode& n)
{
    writeText(w, n.Name, n.NameBytes);
    w.u8(n.Kind);
    writeText(w, n.FileName, n.FileNameBytes);
    w.u8(n.IsChequeTemplate ? 1 : 0);
    w.i32(n.Reserved1);
    w.i32(n.Reserved2);
    w.u8(n.IsMyTemplate ? 1 : 0);
    writeText(w, n.Alias, n.AliasBytes);
    // The child count follows the node's own fields, matching the order readNode expects.
    w.i32(static_cast<std::int32_t>(n.Children.size()));
    for (const auto& c : n.Children)
        writeNode(w, *c);
}

template <class F>
void preOrder(const TZqNode& n, F&& f)
{
    // The node is visited before its children, which come in stored order; listing and searching
    // depend on this order.
    f(n);
    for (const auto& c : n.Children)
        preOrder(*c, f);
}

} // namespace

std::unique_ptr<TZqNode> ReadLibrary(QByteArrayView data, const QString& fileName)
{
    try {
        zq::ByteReader r(data);
        auto root = readNode(r, nullptr, 0);
        // Trailing bytes are an error, so the input must be exactly one tree.
        if (!r.atEnd())
            throw Error(QStringLiteral("文件末尾有 %1 个多余的字节").arg(r.remaining()));
        return root;
    } catch (const Error& e) {
        // Every inner error is wrapped once, with the file name in native separators.
        throw Error(
            QStringLiteral("模板库文件“%1”已损坏，无法读取：%2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

QByteArray WriteLibrary(const TZqNode& root)
{
    zq::ByteWriter w;
    writeNode(w, root);
    return w.take();
}

bool IsTemplateId(QStringView id)
{
    // "__" plus 32 hex digits plus "__" makes 36 characters. Hex digits of either case pass,
    // though NewTemplateId produces upper case.
    if (id.size() != 36 || !id.startsWith(u"__") || !id.endsWith(u"__"))
        return false;
    for (const QChar c : id.mid(2, 32))
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

void CheckTemplateId(QStringView id)
{
    if (!IsTemplateId(id))
        throw Error(QStringLiteral("“%1”不是有效的模板标识").arg(id.left(80)));
}

bool IsDataFolderName(QStringView name)
{
    // Allows a single path component only, with no separator, no "." or "..", and no NUL, so the
    // folder + '/' + name stays inside the folder.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

QString NewTemplateId()
{
    // The Id128 form is 32 hex digits without braces or hyphens. Upper-cased and wrapped, it
    // always passes IsTemplateId.
    return QStringLiteral("__") + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toUpper()
           + QStringLiteral("__");
}

void CheckNameText(const QString& name)
{
    // The check goes character by character, so the error names the first character GBK cannot
    // hold.
    for (const QString& ch : zq::characters(name)) {
        bool lossy = false;
        zq::toGbk(ch, &lossy);
        if (lossy)
            throw Error(QStringLiteral("名称中的字符“%1”无法保存，请换用其他字符！").arg(ch));
    }
}

std::vector<const TZqNode*> TemplatesInOrder(const TZqNode& root)
{
    std::vector<const TZqNode*> out;
    preOrder(root, [&](const TZqNode& n) {
        if (n.IsTemplate())
            out.push_back(&n);
    });
    return out;
}

QString FoundText(const TZqNode& node)
{
    // A template in a group shows as "group->name"; one directly under the top node shows only its
    // name.
    if (node.Parent && node.Parent->Kind != nkRoot)
        return node.Parent->Name + QStringLiteral("->") + node.Name;
    return node.Name;
}

std::vector<TZqFoundTemplate> FindTemplates(const TZqNode& root, const QString& text)
{
    // Words are split on spaces and upper-cased for ASCII only, so Latin case is ignored. "ab Cd"
    // gives AB and CD, and a name matching any one word counts.
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (QString& w : words)
        w = zq::asciiUpper(w);
    std::vector<TZqFoundTemplate> out;
    if (words.isEmpty())
        return out;
    // The set keeps a template from appearing twice when both it and its group match.
    QSet<const TZqNode*> added;
    auto add = [&](const TZqNode& n) {
        if (!added.contains(&n)) {
            added.insert(&n);
            out.push_back({&n, FoundText(n)});
        }
    };
    preOrder(root, [&](const TZqNode& n) {
        const QString name = zq::asciiUpper(n.Name);
        bool match = false;
        for (const QString& w : words)
            if (name.contains(w)) {
                match = true;
                break;
            }
        if (!match)
            return;
        // A matching group adds only its direct templates. Subgroups are visited by preOrder on
        // their own and add theirs only when their own names match.
        if (n.IsTemplate())
            add(n);
        else
            for (const auto& c : n.Children)
                if (c->IsTemplate())
                    add(*c);
    });
    return out;
}

bool CanDrop(const TZqNode* dragged, const TZqNode* target)
{
    // The root cannot be dragged, and the target must be a group or the root. Because IsWithin
    // includes the node itself, a group cannot be dropped onto itself or into its own subtree.
    return dragged && target && dragged->Kind != nkRoot && !target->IsTemplate() && !target->IsWithin(dragged);
}

QString MoveQuestion(const TZqNode& dragged, const TZqNode& target)
{
    // The wording depends on whether a template or a group is moved.
    const QString pattern = dragged.IsTemplate() ? QStringLiteral("确实将模板<%1>及其包含的模板移动到分组<%2>吗？")
                                                 : QStringLiteral("确实将分组<%1>及其包含的模板移动到分组<%2>吗？");
    return pattern.arg(dragged.Name, target.Name);
}

QStringList TemplateFileExtensions()
{
    // These companion files are removed together with a template and listed together by
    // RedundantFiles.
    return {QStringLiteral(".tpl"), QStringLiteral(".rlt"), QStringLiteral(".scm")};
}

// ---------------------------------------------------------------- the library

namespace {

// Templates.dat read only when it is a regular file of a sane size: a FIFO
// would hang the read and a device would fill the memory.
QByteArray readLibraryFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; fstat then refuses anything
    // that is not a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("无法打开模板库文件“%1”：%2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
    // Closer closes the descriptor on every exit, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(QStringLiteral("模板库文件“%1”不是普通文件，无法读取").arg(shown));
    if (st.st_size > kMaxLibraryBytes)
        throw Error(QStringLiteral("模板库文件“%1”过大（超过 %2 MB），已损坏").arg(shown).arg(kMaxLibraryBytes >> 20));
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(
                QStringLiteral("无法读取模板库文件“%1”：%2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
        if (n == 0)
            break;
        // The limit is checked again while reading, because the file may have grown after fstat.
        if (bytes.size() + n > kMaxLibraryBytes) // grown since fstat
            throw Error(
                QStringLiteral("模板库文件“%1”过大（超过 %2 MB），已损坏").arg(shown).arg(kMaxLibraryBytes >> 20));
        bytes.append(buf, n);
    }
    return bytes;
}

// The writers' lock on Templates.dat: flock() on a lock file beside it. The
// kernel drops the lock with the process, so a copy killed mid-change never
// leaves a lock behind; the file itself stays (removing it would let two
// writers lock two different files).
class LibraryLock {
public:
    explicit LibraryLock(const QString& path)
    {
        // O_CREAT makes the lock file on first use. If the open fails, Held and Busy are both
        // false, which Change reports as a folder that cannot be written.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(5000);
        // A non-blocking attempt is retried every 20 ms for up to 5 seconds.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                // Busy is set only when the last failure was EWOULDBLOCK, meaning another holder
                // outlasted the deadline. Any other error counts as not busy.
                m_busy = errno == EWOULDBLOCK;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(20);
        }
    }
    ~LibraryLock()
    {
        // Closing the descriptor releases the flock.
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    bool Held() const { return m_fd >= 0; }
    bool Busy() const { return m_busy; } // another copy holds it

private:
    int m_fd = -1;
    bool m_busy = false;
};

} // namespace

// Finds a node again after the tree was read afresh: a template by its id, a
// group by its index path when the names along it still agree, else by names.
class TZqLibrary::Locator {
public:
    // The kind and the id are copied, and the index/name steps from the root down are built by
    // inserting at the front while walking up.
    explicit Locator(const TZqNode* n) : m_kind(n->Kind), m_id(n->FileName)
    {
        for (; n->Parent; n = n->Parent)
            m_steps.insert(m_steps.begin(), {n->Index(), n->Name});
    }

    TZqNode* Find(TZqNode& root) const
    {
        // A template is looked for by id alone, wherever it now sits; the first match in pre-order
        // wins.
        if (m_kind == nkTemplate) {
            TZqNode* found = nullptr;
            std::function<void(TZqNode&)> walk = [&](TZqNode& n) {
                for (auto& c : n.Children) {
                    if (found)
                        return;
                    if (c->IsTemplate() && c->FileName == m_id)
                        found = c.get();
                    else
                        walk(*c);
                }
            };
            walk(root);
            return found;
        }
        TZqNode* n = &root;
        for (const Step& s : m_steps) {
            TZqNode* next = nullptr;
            // The same index is preferred when it still holds a group of that name. Otherwise the
            // first group with that name is taken, so a group "A" moved from index 2 to 0 by
            // another process is still found.
            if (s.index >= 0 && s.index < static_cast<int>(n->Children.size()) && n->Children[s.index]->Name == s.name
                && !n->Children[s.index]->IsTemplate())
                next = n->Children[s.index].get();
            for (size_t i = 0; !next && i < n->Children.size(); ++i)
                if (n->Children[i]->Name == s.name && !n->Children[i]->IsTemplate())
                    next = n->Children[i].get();
            if (!next)
                return nullptr;
            n = next;
        }
        // With no steps, for the root, the fresh root itself is returned.
        return n;
    }

private:
    struct Step {
        int index;
        QString name;
    };
    TZqNodeKind m_kind;
    QString m_id;
    std::vector<Step> m_steps;
};

TZqLibrary::TZqLibrary(const QString& dataFolder)
    : m_folder(QDir::cleanPath(dataFolder)),
      m_root(std::make_unique<TZqNode>(nullptr, nkRoot, QString::fromUtf16(kRootCaption)))
{
}

TZqLibrary::~TZqLibrary() = default;

QString TZqLibrary::LibraryPath() const { return m_folder + u'/' + QString::fromUtf16(kLibraryFileName); }
QString TZqLibrary::TemplatePath(const QString& id) const { return CompanionPath(id, QStringLiteral(".tpl")); }
QString TZqLibrary::CompanionPath(const QString& id, const QString& ext) const
{
    // The id only has to be a plain name in the folder, not of the id form, so hand-named files
    // from BuildLibraryFromTemplates still resolve.
    if (!IsDataFolderName(id))
        throw Error(QStringLiteral("“%1”不是有效的模板标识").arg(id.left(80)));
    return m_folder + u'/' + id + ext;
}

void TZqLibrary::Load()
{
    // m_loaded stays false if reading throws, and Change then refuses edits, so a damaged file is
    // never overwritten by the empty tree set here.
    m_loaded = false;
    m_root = std::make_unique<TZqNode>(nullptr, nkRoot, QString::fromUtf16(kRootCaption));
    ++m_generation;
    ReadFromDisk();
    m_loaded = true;
}

// Reads the file into the tree; on a damaged file the tree is left as it was.
void TZqLibrary::ReadFromDisk()
{
    const QString path = LibraryPath();
    // A missing file means a library not written yet: an empty tree, with m_existed false.
    if (!QFileInfo::exists(path)) {
        m_root = std::make_unique<TZqNode>(nullptr, nkRoot, QString::fromUtf16(kRootCaption));
        ++m_generation;
        m_onDisk.clear();
        m_existed = false;
        return;
    }
    // Both the read and the parse throw before m_root is touched, so a damaged file leaves the old
    // tree.
    QByteArray bytes = readLibraryFile(path);
    m_root = ReadLibrary(bytes, path);
    ++m_generation;
    // m_onDisk holds the exact bytes last read or written, which Refresh compares against the
    // file.
    m_onDisk = std::move(bytes);
    m_existed = true;
}

bool TZqLibrary::Refresh()
{
    const QString path = LibraryPath();
    const bool exists = QFileInfo::exists(path);
    // A file deleted under us is no empty library: the tree in memory is the
    // last good copy, and the next change writes it back.
    if (!exists || (m_existed && readLibraryFile(path) == m_onDisk))
        return false;
    ReadFromDisk();
    m_loaded = true;
    return true;
}

void TZqLibrary::Save()
{
    // m_onDisk is updated only after the write, so the next Refresh does not re-read this
    // process's own save, and a failed write leaves it as it was.
    QByteArray bytes = WriteLibrary(*m_root);
    zq::writeFileAtomic(LibraryPath(), bytes);
    m_onDisk = std::move(bytes);
    m_existed = true;
}

template <class F>
auto TZqLibrary::Change(std::vector<const TZqNode*> nodes, F&& apply)
{
    // Without a successful Load the tree is only an empty root, and saving it would wipe the file.
    if (!m_loaded)
        throw Error(
            QStringLiteral("模板库文件“%1”未能读取，不能修改模板库！").arg(QDir::toNativeSeparators(LibraryPath())));
    // Pointers into a tree replaced since the caller got them are refused here.
    for (const TZqNode* n : nodes)
        if (!n || !n->IsWithin(m_root.get()))
            throw Error(QStringLiteral("所选的模板或分组已被另一个程序修改或删除，请重新选择！"));
    // The lock is held until the function returns, covering the re-read, the edit and the save.
    const LibraryLock lock(LibraryPath() + QStringLiteral(".lock"));
    if (!lock.Held()) {
        if (lock.Busy())
            throw Error(QStringLiteral("模板库正被另一个程序修改，请稍后再试！"));
        throw Error(
            QStringLiteral("无法写入模板库文件“%1”：数据文件夹不可写").arg(QDir::toNativeSeparators(LibraryPath())));
    }
    // The locators are taken before Refresh, because Refresh may free the nodes that were passed
    // in.
    std::vector<Locator> where;
    for (const TZqNode* n : nodes)
        where.emplace_back(n);
    // Re-reading under the lock applies the edit to the latest file. A damaged file throws here,
    // and nothing is changed.
    Refresh();
    std::vector<TZqNode*> found;
    for (const Locator& l : where) {
        TZqNode* n = l.Find(*m_root);
        if (!n)
            throw Error(QStringLiteral("所选的模板或分组已被另一个程序修改或删除，请重新选择！"));
        found.push_back(n);
    }
    // The bytes and existence as of now are kept, so the tree can be rebuilt if the edit or the
    // save fails.
    const QByteArray before = m_onDisk;
    const bool existed = m_existed;
    ++m_generation; // nodes may be freed or moved from here on
    try {
        // apply receives the found nodes in the order they were passed. Its result is returned
        // only after Save succeeds.
        auto result = apply(found);
        Save();
        return result;
    } catch (...) {
        // Nothing of the change survives in memory that is not on disk.
        m_root = existed ? ReadLibrary(before, LibraryPath())
                         : std::make_unique<TZqNode>(nullptr, nkRoot, QString::fromUtf16(kRootCaption));
        // m_onDisk and m_existed were not touched by a failed Save, so they still match the
        // restored tree.
        throw;
    }
}

const TZqNode* TZqLibrary::FindById(const QString& id) const
{
    // The first template in pre-order with that id is returned; a hand-edited library may hold
    // several.
    for (const TZqNode* n : TemplatesInOrder(*m_root))
        if (n->FileName == id)
            return n;
    return nullptr;
}

const TZqNode* TZqLibrary::FindByIdOrPath(const QString& text) const
{
    // An id takes precedence over a path of the same text.
    const TZqNode* n = FindById(text);
    return n ? n : FindByPath(text);
}

const TZqNode* TZqLibrary::FindByPath(const QString& path) const
{
    const TZqNode* n = m_root.get();
    // Empty parts are skipped, so "/A//B/" finds the same node as "A/B", and an empty path gives
    // the root. At each level the first child of that name is taken, whatever its kind.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        const TZqNode* next = nullptr;
        for (const auto& c : n->Children)
            if (c->Name == part) {
                next = c.get();
                break;
            }
        if (!next)
            return nullptr;
        n = next;
    }
    return n;
}

QString TZqLibrary::PathOf(const TZqNode* node) const
{
    QStringList parts;
    // The root gives an empty path; for other nodes the names joined by '/' are what FindByPath
    // takes.
    for (; node && node->Parent; node = node->Parent)
        parts.prepend(node->Name);
    return parts.join(u'/');
}

std::vector<const TZqNode*> TZqLibrary::MyTemplates() const
{
    std::vector<const TZqNode*> out;
    for (const TZqNode* n : TemplatesInOrder(*m_root))
        if (n->IsMyTemplate)
            out.push_back(n);
    return out;
}

namespace {

void requireGroup(const TZqNode* n)
{
    if (!n || n->IsTemplate())
        throw Error(QStringLiteral("请在[模板列表]中选择[模板分组]后再进行本操作！"));
}

void requireTemplate(const TZqNode* n)
{
    if (!n || !n->IsTemplate())
        throw Error(QStringLiteral("请在[模板列表]中选择[模板]后再进行本操作！"));
}

// A node at `depth` holding `height` levels below it must stay readable.
void requireDepth(int depth, int height)
{
    // Example: a group at depth 3 holding two levels below it needs 3 + 2 within kMaxLibraryDepth.
    // This matches the limit readNode enforces, so every saved tree reads back.
    if (depth + height > kMaxLibraryDepth)
        throw Error(QStringLiteral("模板分组最多嵌套 %1 层，不能再往下放了！").arg(kMaxLibraryDepth));
}

QStringList idsUnder(const TZqNode& n)
{
    QStringList ids;
    // The result includes the node itself when it is a template.
    for (const TZqNode* t : TemplatesInOrder(n))
        ids.append(t->FileName);
    return ids;
}

} // namespace

const TZqNode* TZqLibrary::AddGroup(const TZqNode* parent, const QString& name)
{
    // The caller's node is checked before locking. The depth is checked inside Change, on the node
    // found again.
    requireGroup(parent);
    CheckNameText(name);
    return Change({parent}, [&](std::vector<TZqNode*>& n) {
        // The new group sits one level below its parent and has nothing under it yet.
        requireDepth(n[0]->Depth() + 1, 0);
        return n[0]->Append(std::make_unique<TZqNode>(n[0], nkGroup, name));
    });
}

const TZqNode* TZqLibrary::Rename(const TZqNode* node, const QString& name)
{
    CheckNameText(name);
    // No kind is checked, so any node found again, groups included, can be renamed.
    return Change({node}, [&](std::vector<TZqNode*>& n) {
        n[0]->Name = name;
        return n[0];
    });
}

void TZqLibrary::RemoveGroup(const TZqNode* group)
{
    // Only a real group is accepted here; the root, which requireGroup would allow, is refused.
    if (!group || group->Kind != nkGroup)
        throw Error(QStringLiteral("请在[模板列表]中选择[模板分组]后再进行本操作！"));
    const QStringList ids = Change({group}, [&](std::vector<TZqNode*>& n) {
        const QStringList under = idsUnder(*n[0]);
        // The detached subtree is dropped at the end of this statement, which frees it.
        n[0]->Parent->Take(n[0]);
        return under;
    });
    // Files are removed only after the save has succeeded. An id still listed elsewhere keeps its
    // files, and a failed removal is ignored.
    for (const QString& id : ids)
        if (!FindById(id)) // a node outside the group may share the files
            for (const QString& ext : TemplateFileExtensions())
                QFile::remove(CompanionPath(id, ext));
}

const TZqNode* TZqLibrary::AddTemplate(const TZqNode* group, const QString& name, const QString& id, bool cheque)
{
    requireGroup(group);
    CheckNameText(name);
    // Unlike CompanionPath, a new entry must have an id in the library's own form.
    CheckTemplateId(id);
    return Change({group}, [&](std::vector<TZqNode*>& n) {
        requireDepth(n[0]->Depth() + 1, 0);
        auto t = std::make_unique<TZqNode>(n[0], nkTemplate, name);
        t->FileName = id;
        t->IsChequeTemplate = cheque;
        return n[0]->Append(std::move(t));
    });
}

const TZqNode* TZqLibrary::SetProperties(const TZqNode* tpl, const QString& name, bool cheque)
{
    requireTemplate(tpl);
    CheckNameText(name);
    return Change({tpl}, [&](std::vector<TZqNode*>& n) {
        n[0]->Name = name;
        n[0]->IsChequeTemplate = cheque;
        return n[0];
    });
}

void TZqLibrary::RemoveTemplate(const TZqNode* tpl)
{
    requireTemplate(tpl);
    const QString id = Change({tpl}, [&](std::vector<TZqNode*>& n) {
        const QString removed = n[0]->FileName;
        n[0]->Parent->Take(n[0]);
        return removed;
    });
    // Another node may still name the same files (a library edited by hand).
    if (FindById(id))
        return;
    for (const QString& ext : TemplateFileExtensions())
        QFile::remove(CompanionPath(id, ext));
}

const TZqNode* TZqLibrary::Move(const TZqNode* node, const TZqNode* target)
{
    if (!CanDrop(node, target))
        throw Error(QStringLiteral("不能移动到所选的位置！"));
    return Change({node, target}, [&](std::vector<TZqNode*>& n) -> TZqNode* {
        // CanDrop is checked again on the nodes found afresh, since another process may have
        // rearranged the tree between the two checks.
        if (!CanDrop(n[0], n[1]))
            throw Error(QStringLiteral("不能移动到所选的位置！"));
        // The moved node lands one level below the target and carries its whole height with it.
        requireDepth(n[1]->Depth() + 1, n[0]->Height());
        // Take detaches the node from its old parent and Append reparents it; together they keep
        // the same object.
        return n[1]->Append(n[0]->Parent->Take(n[0]));
    });
}

const TZqNode* TZqLibrary::SetMyTemplate(const TZqNode* tpl, const QString& alias)
{
    requireTemplate(tpl);
    CheckNameText(alias);
    return Change({tpl}, [&](std::vector<TZqNode*>& n) {
        n[0]->IsMyTemplate = true;
        n[0]->Alias = alias;
        return n[0];
    });
}

const TZqNode* TZqLibrary::RemoveMyTemplate(const TZqNode* tpl)
{
    requireTemplate(tpl);
    return Change({tpl}, [&](std::vector<TZqNode*>& n) {
        n[0]->IsMyTemplate = false;
        n[0]->Alias.clear();
        return n[0];
    });
}

const TZqNode* TZqLibrary::ImportTemplate(const TZqNode* group, const QString& name, const QString& file, bool cheque)
{
    requireGroup(group);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("请输入模板名称！"));
    CheckNameText(trimmed);
    TZqTemplate tpl;
    // The file is loaded, which checks it, and when marked as a cheque it must pass the cheque
    // check before anything is written.
    tpl.LoadFromFile(file);
    QString message;
    if (cheque && !CheckChequeTemplate(tpl, message))
        throw Error(message + QStringLiteral("，无法导入！"));
    const QString id = NewTemplateId();
    const QString target = TemplatePath(id);
    // The file is written under the new id before the library lists it. If listing fails, the file
    // is removed again, so no orphan is left.
    tpl.SaveToFile(target);
    try {
        return AddTemplate(group, trimmed, id, cheque);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

void TZqLibrary::ExportTemplate(const TZqNode* tpl, const QString& target) const
{
    requireTemplate(tpl);
    // The .tpl bytes are written to the target as read, without loading them as a template.
    zq::writeFileAtomic(target, zq::readWholeFile(TemplatePath(tpl->FileName)));
}

QStringList TZqLibrary::RedundantFiles()
{
    if (!m_loaded)
        throw Error(
            QStringLiteral("模板库文件“%1”未能读取，不能整理模板文件！").arg(QDir::toNativeSeparators(LibraryPath())));
    // Refresh picks up changes from other processes, and a damaged file throws here.
    Refresh();
    // A missing library is not an empty one: every template file would look unused.
    if (!QFileInfo::exists(LibraryPath()))
        throw Error(
            QStringLiteral("模板库文件“%1”不存在，不能整理模板文件！").arg(QDir::toNativeSeparators(LibraryPath())));
    // Every id in the whole tree counts as referenced.
    const QStringList known = idsUnder(*m_root);
    const QSet<QString> ids(known.begin(), known.end());
    QStringList files;
    QDir dir(m_folder);
    dir.setFilter(QDir::Files);
    dir.setNameFilters({QStringLiteral("*.tpl")});
    dir.setSorting(QDir::Name);
    for (const QString& name : dir.entryList()) {
        // Names compare exactly: on this file system "X.TPL" is another file.
        if (!name.endsWith(QStringLiteral(".tpl")) || ids.contains(name.chopped(4)))
            continue;
        // Listed from the folder, so the name stays in it whatever it is.
        for (const QString& ext : TemplateFileExtensions()) {
            // Each unreferenced id contributes its .tpl file and any .rlt or .scm file that exists
            // beside it.
            const QString f = m_folder + u'/' + name.chopped(4) + ext;
            if (QFileInfo::exists(f))
                files.append(f);
        }
    }
    return files;
}

void TZqLibrary::DeleteFiles(const QStringList& files)
{
    // Only what is still unreferenced now: another copy may have added a
    // template since the list was shown.
    const QStringList still = RedundantFiles();
    QStringList failed;
    for (const QString& f : files)
        if (still.contains(f) && !QFile::remove(f) && QFileInfo::exists(f))
            failed.append(QDir::toNativeSeparators(f));
    if (!failed.isEmpty())
        throw Error(QStringLiteral("无法删除文件：%1").arg(failed.join(QStringLiteral("，"))));
}

QString TemplateFileOfArgument(const QString& argument, const QString& dataFolder)
{
    // An existing file path is taken as it is; only other text is looked up in the library.
    if (QFileInfo(argument).isFile())
        return argument;
    TZqLibrary lib(dataFolder);
    try {
        lib.Load();
    } catch (const Error&) {
        return argument; // opening it then names the file that is missing
    }
    const TZqNode* n = lib.FindByIdOrPath(argument);
    // An unknown text or a group path comes back unchanged, so the later open reports it.
    return n && n->IsTemplate() ? lib.TemplatePath(n->FileName) : argument;
}
