#pragma once
// The template library of one data folder: the tree of groups and templates
// kept in Templates.dat, and the template files beside it (<id>.tpl and its
// companions). The library knows nothing about what a template holds; it
// creates, copies and deletes the files.
//
// Every change re-reads Templates.dat first when another copy of the program
// rewrote it since it was read, applies the change to that fresh tree and
// writes the file aside and renames it into place, all under a lock file, so
// two copies never silently discard each other's changes. Nodes are therefore
// handed to the changing operations as pointers into the current tree and
// found again (templates by id, groups by their path of names) after such a
// re-read; a node that the other copy removed meanwhile is an error.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

enum TZqNodeKind : std::uint8_t { nkRoot = 0, nkGroup = 1, nkTemplate = 2 };

class TZqNode {
public:
    TZqNode(TZqNode* parent, TZqNodeKind kind, const QString& name = {});

    TZqNode* Parent = nullptr;
    QString Name;
    TZqNodeKind Kind = nkGroup;
    QString FileName; // templates: the template id
    bool IsChequeTemplate = false;
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    bool IsMyTemplate = false;
    QString Alias;
    std::vector<std::unique_ptr<TZqNode>> Children;
    // The GBK bytes of the texts as Templates.dat held them: written back
    // unchanged while the text is unchanged, so that a name from an older file
    // that GBK cannot decode neither blocks later changes nor turns into "?".
    QByteArray NameBytes, FileNameBytes, AliasBytes;

    bool IsTemplate() const { return Kind == nkTemplate; }
    // The node itself or one of its ancestors is `node`.
    bool IsWithin(const TZqNode* node) const;
    TZqNode* Append(std::unique_ptr<TZqNode> child);
    std::unique_ptr<TZqNode> Take(const TZqNode* child);
    int Index() const;  // in the parent's children; -1 for the root
    int Depth() const;  // 0 for the root
    int Height() const; // 0 for a node without children
};

// The caption of the top node of a library that has none yet.
inline constexpr char16_t kRootCaption[] = u"模板列表";
inline constexpr char16_t kLibraryFileName[] = u"Templates.dat";

// Groups nest at most this deep below the root; what is written must be readable.
inline constexpr int kMaxLibraryDepth = 64;
// Templates.dat larger than this is no library (a device or a damaged file).
inline constexpr qint64 kMaxLibraryBytes = 64 * 1024 * 1024;

// A template id: "__", 32 hexadecimal digits, "__". The library takes no
// other (read from Templates.dat, added, built), so none reaches outside the
// data folder ("../x").
bool IsTemplateId(QStringView id);
// zq::Error naming the id when it is not one.
void CheckTemplateId(QStringView id);
// A base name that stays in the data folder: not empty, no separator, not
// "." or "..". A template file put there by hand opens under such a name.
bool IsDataFolderName(QStringView name);

// The Templates.dat format: the root's record, depth-first. Reading refuses a
// truncated or damaged file (bad lengths, impossible counts, kinds out of
// place, nesting deeper than any library has, a template without a valid id,
// bytes after the root record) with zq::Error naming `fileName`.
std::unique_ptr<TZqNode> ReadLibrary(QByteArrayView data, const QString& fileName);
// Writing refuses text that GBK cannot hold rather than storing "?".
QByteArray WriteLibrary(const TZqNode& root);

// "__" + 32 upper-case hexadecimal digits of a fresh GUID + "__".
QString NewTemplateId();

// A name typed for a group, template or alias: throws zq::Error naming the
// first character GBK cannot hold.
void CheckNameText(const QString& name);

// The tree's pre-order list of template nodes.
std::vector<const TZqNode*> TemplatesInOrder(const TZqNode& root);

// One line of the template search: the template and its result text.
struct TZqFoundTemplate {
    const TZqNode* Node = nullptr;
    QString Text; // "parent->name", or the name when the parent is the root
};
// The template search over a tree: words split at spaces, upper-cased (ASCII),
// the first word contained in a node's upper-cased name makes it match; a
// matching group or root brings its direct templates; each template once.
std::vector<TZqFoundTemplate> FindTemplates(const TZqNode& root, const QString& text);
// The result text of a found template.
QString FoundText(const TZqNode& node);

// Drag and drop: `target` can take `dragged` (a group or the root, neither the
// dragged node nor inside it).
bool CanDrop(const TZqNode* dragged, const TZqNode* target);
// The confirmation asked before a move.
QString MoveQuestion(const TZqNode& dragged, const TZqNode& target);

class TZqLibrary {
public:
    explicit TZqLibrary(const QString& dataFolder);
    ~TZqLibrary();

    // Reads Templates.dat; a missing file is a library with only the root.
    // Throws zq::Error on a damaged file (or one that is no regular file, or
    // larger than kMaxLibraryBytes): the library is then empty and refuses
    // every change, so the file is never overwritten.
    void Load();
    bool Loaded() const { return m_loaded; }

    const TZqNode* Root() const { return m_root.get(); }
    const TZqNode* FindById(const QString& id) const; // exact comparison, tree order
    QString DataFolder() const { return m_folder; }
    QString LibraryPath() const;
    // <data>/<id>.tpl; zq::Error when the name would leave the data folder.
    QString TemplatePath(const QString& id) const;
    QString CompanionPath(const QString& id, const QString& ext) const;
    // A node by its path of names from the root ("银行/转账支票"; empty: the root).
    const TZqNode* FindByPath(const QString& path) const;
    // How the command line names a node: its id first, else its path.
    const TZqNode* FindByIdOrPath(const QString& text) const;
    QString PathOf(const TZqNode* node) const;

    // Re-reads Templates.dat when another program changed it; true when it did
    // (the old nodes are then gone).
    bool Refresh();
    // Counts the changes of the tree: a view holding node pointers from an
    // older generation must refill before it uses them.
    quint64 Generation() const { return m_generation; }

    // Changes. Each writes Templates.dat at once and returns the node in the
    // current tree. Throws zq::Error (nothing changed on disk then).
    const TZqNode* AddGroup(const TZqNode* parent, const QString& name);
    const TZqNode* Rename(const TZqNode* node, const QString& name);
    void RemoveGroup(const TZqNode* group);
    // A template node for a .tpl already saved as <data>/<id>.tpl.
    const TZqNode* AddTemplate(const TZqNode* group, const QString& name, const QString& id, bool cheque);
    const TZqNode* SetProperties(const TZqNode* tpl, const QString& name, bool cheque);
    void RemoveTemplate(const TZqNode* tpl);
    const TZqNode* Move(const TZqNode* node, const TZqNode* target);
    const TZqNode* SetMyTemplate(const TZqNode* tpl, const QString& alias);
    const TZqNode* RemoveMyTemplate(const TZqNode* tpl);

    // "导入": reads the template file, checks it as a cheque template when
    // asked ("...，无法导入！"), saves it under a new id and adds its node.
    const TZqNode* ImportTemplate(const TZqNode* group, const QString& name, const QString& file, bool cheque);
    // "导出": the template's .tpl copied over `target`.
    void ExportTemplate(const TZqNode* tpl, const QString& target) const;
    // "删除冗余模板": the .tpl files no node names, with their .rlt and .scm
    // (after a re-read, so another copy's new templates count), and deleting them.
    // Without Templates.dat there is nothing to tell used files from unused
    // ones: zq::Error, nothing listed.
    QStringList RedundantFiles();
    void DeleteFiles(const QStringList& files);

    std::vector<const TZqNode*> MyTemplates() const;

private:
    class Locator;
    template <class F>
    auto Change(std::vector<const TZqNode*> nodes, F&& apply);
    void Save();
    void ReadFromDisk();

    QString m_folder;
    std::unique_ptr<TZqNode> m_root;
    bool m_loaded = false;
    QByteArray m_onDisk; // the bytes last read or written
    bool m_existed = false;
    quint64 m_generation = 0;
};

// A command-line TEMPLATE argument: a template file as it is, else a template
// of the data folder's library named by its id or its path ("银行/转账支票");
// else the argument unchanged (opening it reports the missing file).
QString TemplateFileOfArgument(const QString& argument, const QString& dataFolder);

// The files deleted with a template (".tpl", ".rlt", ".scm"); its print
// format, counters and candidate lists stay.
QStringList TemplateFileExtensions();
