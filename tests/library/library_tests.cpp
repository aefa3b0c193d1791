// Templates.dat, the library operations, the search, drop rules, the files
// kept and deleted, import, two copies writing and the first run's samples.
#include "LibraryFixture.h"

#include "base/AtomicFile.h"
#include "base/ByteStream.h"
#include "base/Error.h"
#include "library/NewTemplate.h"
#include "library/SampleLibrary.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

// The library's lock taken as another copy takes it; closing the descriptor releases it.
int heldLock(const QString& path)
{
    // The lock is a non-blocking exclusive flock on the lock file; if someone else holds it, the
    // descriptor is closed and -1 comes back, so a return of 0 or more means the lock is held.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// ---------------------------------------------------------------- the file format

// The bytes of one record, written field by field in the documented order.
void record(zq::ByteWriter& w, const char* name, int kind, const char* file, int cheque, std::int32_t r1,
            std::int32_t r2, int my, const char* alias, int children)
{
    // The order is name, kind byte, file name, cheque byte, two 32-bit values, my-template byte,
    // alias, child count; a record's children follow it directly, depth first.
    w.str(u8(name));
    w.u8(kind);
    w.str(u8(file));
    w.u8(cheque);
    w.i32(r1);
    w.i32(r2);
    w.u8(my);
    w.str(u8(alias));
    w.i32(children);
}

QByteArray sampleFile()
{
    zq::ByteWriter w;
    // The root claims two children: the bank group, whose single child is the template record
    // right after it, and then the empty group; the reserved values are arbitrary and must come
    // back unchanged.
    record(w, "全部模板", 0, "", 0, 7, -8, 0, "", 2);
    record(w, "银行", 1, "", 0, 0, 0, 0, "", 1);
    record(w, "转账支票", 2, "__0000000000000000000000000000ABCD__", 1, 0x12345678, -1, 1, "支票", 0);
    record(w, "空分组", 1, "", 0, 0, 0, 0, "", 0);
    return w.take();
}

TEST(LibraryFile, ReadsEveryFieldAndWritesTheSameBytes)
{
    const QByteArray bytes = sampleFile();
    const auto root = ReadLibrary(bytes, u8("T.dat"));
    ASSERT_EQ(root->Children.size(), 2u);
    EXPECT_EQ(root->Name, u8("全部模板"));
    EXPECT_EQ(root->Reserved1, 7);
    EXPECT_EQ(root->Reserved2, -8);
    const TZqNode& t = *root->Children[0]->Children[0];
    EXPECT_EQ(t.Kind, nkTemplate);
    EXPECT_EQ(t.Parent, root->Children[0].get());
    EXPECT_EQ(t.FileName, u8("__0000000000000000000000000000ABCD__"));
    EXPECT_TRUE(t.IsChequeTemplate);
    EXPECT_EQ(t.Reserved1, 0x12345678);
    EXPECT_EQ(t.Reserved2, -1);
    EXPECT_TRUE(t.IsMyTemplate);
    EXPECT_EQ(t.Alias, u8("支票"));
    // Writing the tree read must give back the very same bytes, so every field, reserved ones
    // included, is kept as read.
    EXPECT_EQ(WriteLibrary(*root), bytes);
}

TEST(LibraryFile, RootOnlyAndNegativeLengthsAreEmptyTexts)
{
    zq::ByteWriter w;
    w.i32(-5); // a length of zero or less: empty, no bytes follow
    w.u8(0);
    w.i32(0);
    w.u8(0);
    w.i32(0);
    w.i32(0);
    w.u8(0);
    // The alias length of -1 is a second length of zero or less and also reads as empty; the final
    // count of 0 ends the file at the root.
    w.i32(-1);
    w.i32(0);
    const auto root = ReadLibrary(w.data(), u8("T.dat"));
    EXPECT_TRUE(root->Name.isEmpty());
    EXPECT_TRUE(root->Children.empty());
}

// A case label and a function that builds the damaged bytes when the loop asks for them.
struct Damage {
    const char* what;
    std::function<QByteArray()> bytes;
};

// A lone record whose kind and child count are chosen freely; no child records follow, so any
// count above zero runs past the end.
QByteArray withRoot(int kind, int count)
{
    zq::ByteWriter w;
    record(w, "r", kind, "", 0, 0, 0, 0, "", count);
    return w.take();
}

// Each group holds the next one, so nested(2) writes root(1 child), g(1 child), g(0): depth groups
// below the root.
QByteArray nested(int depth)
{
    zq::ByteWriter w;
    record(w, "r", 0, "", 0, 0, 0, 0, "", 1);
    for (int i = 0; i < depth; ++i)
        record(w, "g", 1, "", 0, 0, 0, 0, "", i + 1 < depth ? 1 : 0);
    return w.take();
}

TEST(LibraryFile, RefusesDamagedFilesNamingThem)
{
    const Damage cases[] = {
        {"empty file", [] { return QByteArray(); }},
        {"root of group kind", [] { return withRoot(1, 0); }},
        {"kind 3", [] { return withRoot(3, 0); }},
        {"negative count", [] { return withRoot(0, -1); }},
        {"huge count", [] { return withRoot(0, 0x7fffffff); }},
        {"child claiming to be a root",
         [] {
             zq::ByteWriter w;
             record(w, "r", 0, "", 0, 0, 0, 0, "", 1);
             record(w, "c", 0, "", 0, 0, 0, 0, "", 0);
             return w.take();
         }},
        {"template with children",
         [] {
             zq::ByteWriter w;
             record(w, "r", 0, "", 0, 0, 0, 0, "", 1);
             record(w, "t", 2, "__X__", 0, 0, 0, 0, "", 1);
             record(w, "c", 1, "", 0, 0, 0, 0, "", 0);
             return w.take();
         }},
        {"name longer than the file",
         [] {
             zq::ByteWriter w;
             w.i32(1000);
             w.bytes("abc");
             return w.take();
         }},
        {"bytes after the root", [] { return sampleFile() + "junk"; }},
        {"absurd nesting", [] { return nested(500); }},
        {"one level too deep", [] { return nested(kMaxLibraryDepth + 1); }},
    };
    for (const Damage& c : cases) {
        try {
            // The path is passed so the error can name the file; the check below wants its file
            // name in every message.
            ReadLibrary(c.bytes(), u8("/data/Templates.dat"));
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const zq::Error& e) {
            EXPECT_TRUE(e.message().contains(u8("Templates.dat"))) << c.what;
        }
    }
    // Every cut of a good file is refused, never read as a smaller library.
    const QByteArray good = sampleFile();
    // Every prefix, the empty one included, must throw, so a record cut anywhere is caught.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(ReadLibrary(good.first(n), u8("T.dat")), zq::Error) << "cut at " << n;
    // Exactly kMaxLibraryDepth groups below the root is accepted, while one more was refused
    // above: the limit is inclusive.
    EXPECT_NO_THROW(ReadLibrary(nested(kMaxLibraryDepth), u8("T.dat")));
}

TEST(LibraryFile, DamagedBytesEitherReadOrAreRefusedNeverCrash)
{
    const QByteArray good = sampleFile();
    // A fixed-seed linear congruential generator makes every run damage the same bytes, so a
    // failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // Each round changes 1 to 4 bytes, since next() % 4 is 0..3; the position and the new
        // value (the top 8 bits) each take a further step.
        for (int n = 1 + next() % 4; n > 0; --n)
            bytes[next() % bytes.size()] = static_cast<char>(next() >> 24);
        try {
            // Each round must end in either a zq::Error, which is swallowed, or a tree that passes
            // these checks; any other exception or a crash fails.
            const auto root = ReadLibrary(bytes, u8("T.dat"));
            // What is read is a proper tree that writes back.
            EXPECT_EQ(root->Kind, nkRoot);
            for (const TZqNode* t : TemplatesInOrder(*root))
                EXPECT_TRUE(t->Children.empty());
        } catch (const zq::Error&) {
        }
    }
}

TEST_F(LibraryTest, ADamagedFileIsKeptAndNoChangeOverwritesIt)
{
    // The first 40 bytes cut the sample file mid-record, so Load fails and the library stays not
    // loaded.
    const QByteArray damaged = sampleFile().first(40);
    touch(file(u8("Templates.dat")), damaged);
    TZqLibrary lib(folder());
    EXPECT_THROW(lib.Load(), zq::Error);
    EXPECT_FALSE(lib.Loaded());
    EXPECT_TRUE(lib.Root()->Children.empty());
    // While not loaded, a change or a tidy is refused rather than writing the bare root over the
    // damaged file, whose bytes stay as they were.
    EXPECT_THROW(lib.AddGroup(lib.Root(), u8("新分组")), zq::Error);
    EXPECT_THROW(lib.RedundantFiles(), zq::Error);
    EXPECT_EQ(libraryBytes(), damaged);
}

TEST_F(LibraryTest, AMissingFileIsTheRootAloneUntilTheFirstChange)
{
    TZqLibrary lib(folder());
    lib.Load();
    EXPECT_EQ(lib.Root()->Kind, nkRoot);
    EXPECT_TRUE(lib.Root()->Children.empty());
    // Loading writes nothing; the file first appears with the first change, and reading it back
    // shows the new group.
    EXPECT_FALSE(QFileInfo::exists(lib.LibraryPath()));
    lib.AddGroup(lib.Root(), u8("银行"));
    const auto back = ReadLibrary(libraryBytes(), lib.LibraryPath());
    ASSERT_EQ(back->Children.size(), 1u);
    EXPECT_EQ(back->Children[0]->Name, u8("银行"));
}

// ---------------------------------------------------------------- ids and names

TEST(LibraryIds, NewIdsAreUnderscoredGuids)
{
    const QString a = NewTemplateId(), b = NewTemplateId();
    // 36 characters are two underscores, 32 hex digits and two underscores; new ids use upper-case
    // digits only.
    EXPECT_EQ(a.size(), 36);
    EXPECT_TRUE(a.startsWith(u8("__")) && a.endsWith(u8("__")));
    EXPECT_NE(a, b);
    for (QChar c : a.mid(2, 32))
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << a.toStdString();
}

TEST_F(LibraryTest, ANameGbkCannotHoldIsRefusedAndNothingIsWritten)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* g = lib.AddGroup(lib.Root(), u8("银行"));
    const QByteArray before = libraryBytes();
    try {
        lib.Rename(g, u8("银行😀"));
        ADD_FAILURE() << "accepted";
    } catch (const zq::Error& e) {
        // The error names the character that cannot be stored, and both the file and the in-memory
        // name are left unchanged.
        EXPECT_TRUE(e.message().contains(u8("😀")));
    }
    EXPECT_EQ(libraryBytes(), before);
    EXPECT_EQ(lib.Root()->Children[0]->Name, u8("银行"));
    // Traditional characters, spaces, Latin letters, digits and these punctuation marks all pass
    // the same check.
    EXPECT_NO_THROW(CheckNameText(u8("銀行 Ab12·—")));
}

// ---------------------------------------------------------------- search

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Root: 银行 {转账支票, 现金支票, 对公 {电汇凭证}}, 快递 {中通快递单, zy运单, 顺丰}, then 中国邮政 directly under the
        // root; later checks rely on these child indexes.
        root = std::make_unique<TZqNode>(nullptr, nkRoot, u8("模板列表"));
        TZqNode* bank = group(root.get(), "银行");
        tpl(bank, "转账支票");
        tpl(bank, "现金支票");
        TZqNode* firm = group(bank, "对公");
        tpl(firm, "电汇凭证");
        TZqNode* post = group(root.get(), "快递");
        tpl(post, "中通快递单");
        tpl(post, "zy运单");
        tpl(post, "顺丰");
        tpl(root.get(), "中国邮政");
    }
    TZqNode* group(TZqNode* parent, const char* name)
    {
        return parent->Append(std::make_unique<TZqNode>(parent, nkGroup, u8(name)));
    }
    void tpl(TZqNode* parent, const char* name)
    {
        auto t = std::make_unique<TZqNode>(parent, nkTemplate, u8(name));
        t->FileName = u8(name);
        parent->Append(std::move(t));
    }
    QStringList find(const char* text)
    {
        QStringList out;
        // Each result's Text is "parent group->template", or the bare name for a template directly
        // under the root, as the expected lists show.
        for (const auto& f : FindTemplates(*root, u8(text)))
            out << f.Text;
        return out;
    }
    std::unique_ptr<TZqNode> root;
};

TEST_F(SearchTest, WordsMatchNamesAndGroupsBringTheirTemplates)
{
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        // Either word, upper case against upper-cased names.
        {"中 zy", {u8("快递->中通快递单"), u8("快递->zy运单"), u8("中国邮政")}},
        {"ZY", {u8("快递->zy运单")}},
        // A matching group brings its direct templates; its subgroups are
        // still searched on their own names.
        {"银行", {u8("银行->转账支票"), u8("银行->现金支票")}},
        {"银行  电汇", {u8("银行->转账支票"), u8("银行->现金支票"), u8("对公->电汇凭证")}},
        // A template found twice is listed once.
        {"支票 银行", {u8("银行->转账支票"), u8("银行->现金支票")}},
        // The root matches too and brings the templates directly under it.
        {"模板", {u8("中国邮政")}},
        {"   ", {}},
        {"没有", {}},
    };
    // Results come in tree order, whatever the order of the words, and a blank query gives
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(find(c.text), c.expected) << c.text;
}

// ---------------------------------------------------------------- drop rules

TEST_F(SearchTest, DropTargetsAreGroupsOutsideTheDraggedNode)
{
    TZqNode* bank = root->Children[0].get();
    // Child index 2 of 银行 is the group 对公, after its two templates.
    TZqNode* firm = bank->Children[2].get();
    TZqNode* post = root->Children[1].get();
    const TZqNode* cheque = bank->Children[0].get();
    EXPECT_TRUE(CanDrop(bank, post));
    EXPECT_TRUE(CanDrop(firm, root.get()));
    EXPECT_TRUE(CanDrop(cheque, firm));
    EXPECT_TRUE(CanDrop(cheque, bank));                   // its own group: appended at the end
    EXPECT_FALSE(CanDrop(bank, bank));                    // onto itself
    EXPECT_FALSE(CanDrop(bank, firm));                    // onto its own subgroup
    EXPECT_FALSE(CanDrop(post, post->Children[0].get())); // onto a template
    EXPECT_FALSE(CanDrop(root.get(), post));              // the root stays
    EXPECT_FALSE(CanDrop(nullptr, post));
    EXPECT_FALSE(CanDrop(cheque, nullptr));
    // Both questions share one wording, filled with the kind word and the two names.
    EXPECT_EQ(MoveQuestion(*bank, *post), u8("确实将分组<银行>及其包含的模板移动到分组<快递>吗？"));
    EXPECT_EQ(MoveQuestion(*cheque, *firm), u8("确实将模板<转账支票>及其包含的模板移动到分组<对公>吗？"));
}

// ---------------------------------------------------------------- operations and files

TEST_F(LibraryTest, MovingAGroupCarriesItsTemplatesAndIsSaved)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* a = lib.AddGroup(lib.Root(), u8("甲"));
    const TZqNode* b = lib.AddGroup(lib.Root(), u8("乙"));
    lib.AddTemplate(a, u8("单据"), tid(1), false);
    // Moving a group onto itself is refused by the library too, not only by CanDrop.
    EXPECT_THROW(lib.Move(lib.FindByPath(u8("甲")), lib.FindByPath(u8("甲"))), zq::Error);
    lib.Move(lib.FindByPath(u8("甲")), b);
    // A second library on the same folder proves the move was written; PathOf joins names with
    // slashes and leaves out the root.
    TZqLibrary fresh(folder());
    fresh.Load();
    ASSERT_TRUE(fresh.FindByPath(u8("乙/甲/单据")));
    EXPECT_EQ(fresh.PathOf(fresh.FindById(tid(1))), u8("乙/甲/单据"));
    EXPECT_EQ(fresh.Root()->Children.size(), 1u);
}

TEST_F(LibraryTest, DeletingATemplateKeepsItsFormatCountersAndLists)
{
    TZqLibrary lib(folder());
    lib.Load();
    const QString id = tid(2);
    // CompanionPath(id, ext) names id plus ext in the data folder, the same file TemplatePath
    // gives for ".tpl".
    for (const char* ext : {".tpl", ".rlt", ".scm", ".sch", ".ini", ".ds"})
        touch(lib.CompanionPath(id, QString::fromLatin1(ext)));
    lib.RemoveTemplate(lib.AddTemplate(lib.Root(), u8("单据"), id, false));
    // Only .tpl, .rlt and .scm go with the template; .sch, .ini and .ds survive its removal.
    for (const char* ext : {".tpl", ".rlt", ".scm"})
        EXPECT_FALSE(QFileInfo::exists(lib.CompanionPath(id, QString::fromLatin1(ext)))) << ext;
    for (const char* ext : {".sch", ".ini", ".ds"})
        EXPECT_TRUE(QFileInfo::exists(lib.CompanionPath(id, QString::fromLatin1(ext)))) << ext;
    EXPECT_EQ(lib.FindById(id), nullptr);
}

TEST_F(LibraryTest, DeletingAGroupDeletesTheTemplatesInside)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* g = lib.AddGroup(lib.Root(), u8("甲"));
    const TZqNode* sub = lib.AddGroup(g, u8("乙"));
    lib.AddTemplate(sub, u8("单据"), tid(3), false);
    // The files sit two groups deep, so removing the outer group has to reach templates in
    // subgroups.
    touch(file(tid(3) + u8(".tpl")));
    touch(file(tid(3) + u8(".sch")));
    lib.RemoveGroup(lib.FindByPath(u8("甲")));
    EXPECT_TRUE(lib.Root()->Children.empty());
    EXPECT_FALSE(QFileInfo::exists(file(tid(3) + u8(".tpl"))));
    EXPECT_TRUE(QFileInfo::exists(file(tid(3) + u8(".sch"))));
    // The root itself cannot be removed.
    EXPECT_THROW(lib.RemoveGroup(lib.Root()), zq::Error);
}

TEST_F(LibraryTest, TidyDeletesOnlyUnreferencedTemplateFiles)
{
    TZqLibrary lib(folder());
    lib.Load();
    lib.AddTemplate(lib.Root(), u8("单据"), tid(4), false);
    for (const char* ext : {".tpl", ".rlt", ".scm"})
        touch(lib.CompanionPath(tid(4), QString::fromLatin1(ext)));
    // Stray files that look like others: z.rlt has no z.tpl beside it, and X.TPL is in upper case.
    for (const char* f : {"x.tpl", "x.rlt", "x.scm", "x.sch", "x.ini", "z.rlt", "X.TPL"})
        touch(file(QString::fromLatin1(f)));
    const QStringList files = lib.RedundantFiles();
    // Only x's three files are listed, .tpl then .rlt then .scm; the referenced template's files,
    // z.rlt, X.TPL and x's other extensions stay.
    EXPECT_EQ(files, QStringList({file(u8("x.tpl")), file(u8("x.rlt")), file(u8("x.scm"))}));
    lib.DeleteFiles(files);
    for (const char* f : {"x.tpl", "x.rlt", "x.scm"})
        EXPECT_FALSE(QFileInfo::exists(file(QString::fromLatin1(f)))) << f;
    for (const char* f : {"x.sch", "x.ini", "z.rlt", "X.TPL", "Templates.dat"})
        EXPECT_TRUE(QFileInfo::exists(file(QString::fromLatin1(f)))) << f;
    for (const char* ext : {".tpl", ".rlt", ".scm"})
        EXPECT_TRUE(QFileInfo::exists(lib.CompanionPath(tid(4), QString::fromLatin1(ext)))) << ext;
}

TEST_F(LibraryTest, TidyNeverDeletesATemplateAnotherCopyAddedMeanwhile)
{
    TZqLibrary mine(folder()), other(folder());
    mine.Load();
    // The group gives mine a library file, without which RedundantFiles refuses to list anything.
    mine.AddGroup(mine.Root(), u8("甲"));
    other.Load();
    touch(mine.TemplatePath(tid(5)));
    const QStringList shown = mine.RedundantFiles();
    ASSERT_EQ(shown, QStringList{mine.TemplatePath(tid(5))});
    other.AddTemplate(other.Root(), u8("新单据"), tid(5), false); // after the list was shown
    // DeleteFiles checks the list again against the library as it is now, so the file that other
    // has started to use is kept.
    mine.DeleteFiles(shown);
    EXPECT_TRUE(QFileInfo::exists(mine.TemplatePath(tid(5))));
}

TEST_F(LibraryTest, ImportRewritesTheTemplateAndChecksCheques)
{
    TZqLibrary lib(folder());
    lib.Load();
    const QString good = file(u8("good.tpl")), bad = file(u8("bad.tpl"));
    writeTemplateFile(good, true);
    writeTemplateFile(bad, false);
    const TZqNode* g = lib.AddGroup(lib.Root(), u8("银行"));

    // The name is trimmed, the template goes into the given group, and its file is written anew
    // under the node's own id, holding the six parts.
    const TZqNode* t = lib.ImportTemplate(g, u8("  转账支票 "), good, true);
    EXPECT_EQ(t->Name, u8("转账支票"));
    EXPECT_TRUE(t->IsChequeTemplate);
    EXPECT_EQ(t->Parent->Name, u8("银行"));
    TZqTemplate back;
    back.LoadFromFile(lib.TemplatePath(t->FileName));
    EXPECT_EQ(back.ItemCount(), 6);

    const QByteArray before = libraryBytes();
    const int filesBefore = QDir(folder()).entryList({u8("*.tpl")}).size();
    try {
        lib.ImportTemplate(lib.FindByPath(u8("银行")), u8("支票"), bad, true);
        ADD_FAILURE() << "accepted";
    } catch (const zq::Error& e) {
        // A cheque import whose payee part is no combobox fails with this message, and neither the
        // library file nor the .tpl files change.
        EXPECT_EQ(e.message(), u8("收款人部件必须是组合框，无法导入！"));
    }
    EXPECT_EQ(libraryBytes(), before);
    EXPECT_EQ(QDir(folder()).entryList({u8("*.tpl")}).size(), filesBefore);
    // Without the cheque box the same file comes in as a plain template.
    EXPECT_FALSE(lib.ImportTemplate(lib.FindByPath(u8("银行")), u8("单据"), bad, false)->IsChequeTemplate);
    // The library file itself is no template, so importing it fails.
    EXPECT_THROW(lib.ImportTemplate(lib.Root(), u8("坏"), file(u8("Templates.dat")), false), zq::Error);
}

TEST_F(LibraryTest, ExportReplacesTheTargetWithTheTemplateFile)
{
    TZqLibrary lib(folder());
    lib.Load();
    touch(lib.TemplatePath(tid(6)), "TEMPLATE");
    const TZqNode* t = lib.AddTemplate(lib.Root(), u8("单据"), tid(6), false);
    const QString target = file(u8("out.tpl"));
    // The old content is longer than the template, so any tail left behind would show in the
    // comparison.
    touch(target, "OLD CONTENT LONGER");
    lib.ExportTemplate(t, target);
    EXPECT_EQ(zq::readWholeFile(target), QByteArray("TEMPLATE"));
}

TEST_F(LibraryTest, MyTemplatesKeepTreeOrderAndAliases)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* g = lib.AddGroup(lib.Root(), u8("甲"));
    lib.AddTemplate(g, u8("一"), tid(7), false);
    lib.AddTemplate(lib.Root(), u8("二"), tid(8), false);
    // 二 is marked first, yet 一 comes first below: my-templates follow tree order, and group 甲
    // stands before 二.
    lib.SetMyTemplate(lib.FindById(tid(8)), u8("别名二"));
    lib.SetMyTemplate(lib.FindById(tid(7)), u8("别名一"));
    auto mine = lib.MyTemplates();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->Alias, u8("别名一"));
    lib.RemoveMyTemplate(lib.FindById(tid(7)));
    mine = lib.MyTemplates();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->FileName, tid(8));
    // Removing a my-template clears its alias as well.
    EXPECT_TRUE(lib.FindById(tid(7))->Alias.isEmpty());
}

// ---------------------------------------------------------------- two copies, crashes

TEST_F(LibraryTest, TwoCopiesKeepEachOthersChanges)
{
    TZqLibrary a(folder()), b(folder());
    a.Load();
    b.Load();
    a.AddGroup(a.Root(), u8("甲"));
    // b re-reads before writing, so its change is made on top of a's and 甲 survives.
    b.AddGroup(b.Root(), u8("乙")); // b read before a wrote: it re-reads first
    a.Refresh();
    ASSERT_EQ(a.Root()->Children.size(), 2u);
    EXPECT_EQ(a.Root()->Children[0]->Name, u8("甲"));
    EXPECT_EQ(a.Root()->Children[1]->Name, u8("乙"));

    // A node the other copy removed is not silently recreated.
    const TZqNode* stale = b.FindByPath(u8("甲"));
    a.RemoveGroup(a.FindByPath(u8("甲")));
    EXPECT_THROW(b.Rename(stale, u8("丙")), zq::Error);
    TZqLibrary c(folder());
    c.Load();
    ASSERT_EQ(c.Root()->Children.size(), 1u);
    EXPECT_EQ(c.Root()->Children[0]->Name, u8("乙"));
}

TEST_F(LibraryTest, ALibraryFileDeletedUnderUsIsWrittenBackWhole)
{
    TZqLibrary lib(folder());
    lib.Load();
    lib.AddGroup(lib.Root(), u8("甲"));
    QFile::remove(lib.LibraryPath());
    // Refresh returns false when the file is gone and keeps the tree in memory, so the next change
    // writes both groups.
    EXPECT_FALSE(lib.Refresh());
    lib.AddGroup(lib.Root(), u8("乙"));
    TZqLibrary fresh(folder());
    fresh.Load();
    EXPECT_EQ(fresh.Root()->Children.size(), 2u);
}

TEST_F(LibraryTest, AWriteThatFailsLeavesFileAndTreeAsTheyWere)
{
    TZqLibrary lib(folder());
    lib.Load();
    lib.AddGroup(lib.Root(), u8("甲"));
    const QByteArray before = libraryBytes();
    // The hook refuses the final rename, so the new library never replaces the old file.
    zq::setBeforeRenameHook([](const QString&) { return false; });
    EXPECT_THROW(lib.AddGroup(lib.Root(), u8("乙")), zq::Error);
    // The hook is reset before anything else runs, so later writes are not failed by it.
    zq::setBeforeRenameHook({});
    EXPECT_EQ(libraryBytes(), before);
    EXPECT_EQ(lib.Root()->Children.size(), 1u);
    // No file written aside is left; the writers' lock file stays by design.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), (QStringList{u8("Templates.dat"), u8("Templates.dat.lock")}));
}

TEST_F(LibraryTest, AChangeWaitsForTheOtherCopysLock)
{
    TZqLibrary lib(folder());
    lib.Load();
    const int held = heldLock(lib.LibraryPath() + u8(".lock"));
    ASSERT_GE(held, 0);
    try {
        // While another holder keeps the lock, a change fails with this message and nothing is
        // written; once the lock is released it succeeds.
        lib.AddGroup(lib.Root(), u8("甲"));
        ADD_FAILURE() << "changed under another copy's lock";
    } catch (const zq::Error& e) {
        EXPECT_EQ(e.message(), u8("模板库正被另一个程序修改，请稍后再试！"));
    }
    ::close(held);
    EXPECT_NO_THROW(lib.AddGroup(lib.Root(), u8("甲")));
}

// ---------------------------------------------------------------- hostile files and ids

TEST(LibraryFile, OnlyIdsOfTheLibraryFormatNameFiles)
{
    const struct {
        const char* id;
        bool valid;
        bool inFolder; // a file put there by hand may still open under it
    } cases[] = {
        {"__0123456789ABCDEF0123456789abcdef__", true, true},
        {"__0123456789ABCDEF0123456789ABCDE__", false, true},   // 31 digits
        {"__0123456789ABCDEF0123456789ABCDEF0__", false, true}, // 33
        {"__0123456789ABCDEF0123456789ABCDEG__", false, true},
        {"转账支票", false, true},
        {"../../../../tmp/0123456789ABCDEF012345", false, false},
        {"__/../../../../../../../../../../tmp__", false, false},
        {"..", false, false},
        {"a\\b", false, false},
        {"", false, false},
    };
    // Only path strings are built and compared in this loop.
    TZqLibrary lib(u8("/data"));
    for (const auto& c : cases) {
        const QString id = u8(c.id);
        EXPECT_EQ(IsTemplateId(id), c.valid) << c.id;
        EXPECT_EQ(IsDataFolderName(id), c.inFolder) << c.id;
        if (c.inFolder)
            EXPECT_EQ(lib.TemplatePath(id), u8("/data/") + id + u8(".tpl"));
        else
            EXPECT_THROW(lib.CompanionPath(id, u8(".rlt")), zq::Error) << c.id;
        // A library naming such an id is damaged; writing one is refused.
        zq::ByteWriter w;
        record(w, "r", 0, "", 0, 0, 0, 0, "", 1);
        record(w, "t", 2, c.id, 0, 0, 0, 0, "", 0);
        if (c.valid)
            EXPECT_NO_THROW(ReadLibrary(w.data(), u8("T.dat"))) << c.id;
        else
            EXPECT_THROW(ReadLibrary(w.data(), u8("T.dat")), zq::Error) << c.id;
    }
}

TEST_F(LibraryTest, NoIdReachesOutsideTheDataFolder)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(u8("x"));
    touch(victim + u8(".tpl"));
    TZqLibrary lib(folder());
    lib.Load();
    // The id is a relative path that climbs out of the data folder to the victim file.
    const QString escape = QDir(folder()).relativeFilePath(victim);
    EXPECT_THROW(lib.AddTemplate(lib.Root(), u8("坏"), escape, false), zq::Error);
    EXPECT_THROW(lib.TemplatePath(escape), zq::Error);
    EXPECT_TRUE(lib.Root()->Children.empty());
    EXPECT_TRUE(QFileInfo::exists(victim + u8(".tpl")));
}

TEST_F(LibraryTest, TidyWithoutTheLibraryFileDeletesNothing)
{
    touch(file(tid(1) + u8(".tpl")));
    TZqLibrary lib(folder());
    lib.Load(); // no Templates.dat: only the root, but not an empty library
    EXPECT_THROW(lib.RedundantFiles(), zq::Error);
    // Loading without a library file gives only the root, which proves no template is unused, so
    // listing and deleting are both refused.
    EXPECT_THROW(lib.DeleteFiles({file(tid(1) + u8(".tpl"))}), zq::Error);
    EXPECT_TRUE(QFileInfo::exists(file(tid(1) + u8(".tpl"))));
}

TEST_F(LibraryTest, RemovingAGroupKeepsFilesAnotherNodeUses)
{
    // Two nodes naming one id (a library edited by hand): one inside the group, one outside.
    TZqNode root(nullptr, nkRoot, u8("模板列表"));
    TZqNode* g = root.Append(std::make_unique<TZqNode>(nullptr, nkGroup, u8("甲")));
    for (TZqNode* parent : {g, &root}) {
        auto t = std::make_unique<TZqNode>(nullptr, nkTemplate, u8("单据"));
        t->FileName = tid(1);
        parent->Append(std::move(t));
    }
    touch(file(u8("Templates.dat")), WriteLibrary(root));
    touch(file(tid(1) + u8(".tpl")));
    touch(file(tid(1) + u8(".rlt")));
    TZqLibrary lib(folder());
    lib.Load();
    // The node directly under the root still names the same id, so the group's removal leaves both
    // files in place.
    lib.RemoveGroup(lib.FindByPath(u8("甲")));
    EXPECT_TRUE(QFileInfo::exists(file(tid(1) + u8(".tpl"))));
    EXPECT_TRUE(QFileInfo::exists(file(tid(1) + u8(".rlt"))));
    lib.RemoveTemplate(lib.FindById(tid(1))); // the last user takes them along
    EXPECT_FALSE(QFileInfo::exists(file(tid(1) + u8(".tpl"))));
}

TEST_F(LibraryTest, NoChangeWritesANestingItsReaderRefuses)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* g = lib.Root();
    QStringList path;
    for (int depth = 1; depth <= kMaxLibraryDepth; ++depth) {
        g = lib.AddGroup(g, u8("层"));
        path << u8("层");
    }
    // A refused change re-reads the tree: nodes are found again by their paths.
    auto level = [&](int depth) { return lib.FindByPath(path.mid(0, depth).join(u'/')); };
    EXPECT_THROW(lib.AddGroup(level(kMaxLibraryDepth), u8("再深一层")), zq::Error);
    EXPECT_THROW(lib.AddTemplate(level(kMaxLibraryDepth), u8("单据"), tid(1), false), zq::Error);
    // A group with one level inside may go where there is room for two only.
    lib.AddGroup(lib.AddGroup(lib.Root(), u8("乙")), u8("丙"));
    // 乙 holds 丙: under the group at depth kMaxLibraryDepth - 1, 丙 would sit one level too deep;
    // under kMaxLibraryDepth - 2 it lands exactly at the limit.
    EXPECT_THROW(lib.Move(lib.FindByPath(u8("乙")), level(kMaxLibraryDepth - 1)), zq::Error);
    EXPECT_NO_THROW(lib.Move(lib.FindByPath(u8("乙")), level(kMaxLibraryDepth - 2)));
    TZqLibrary fresh(folder());
    // A fresh library can read whatever the changes wrote, so no accepted change went past the
    // reader's limit.
    EXPECT_NO_THROW(fresh.Load());
}

TEST_F(LibraryTest, NamesGbkCannotDecodeAreKeptAsTheyWere)
{
    // An old file's texts holding bytes that are no GBK text: a template's
    // name and alias, and the root's file name (found by fuzzing).
    const QByteArray odd("\x81\x20\xff", 3);
    zq::ByteWriter w;
    w.str(u8("r"));
    w.u8(0);
    // The odd bytes are written raw in three places: the root's file name, the template's name and
    // its alias, which count three below.
    w.rawStr(odd);
    w.u8(0);
    w.i32(0);
    w.i32(0);
    w.u8(0);
    w.str(QString());
    w.i32(1);
    w.rawStr(odd);
    w.u8(2);
    w.str(tid(1));
    w.u8(0);
    w.i32(0);
    w.i32(0);
    w.u8(1);
    w.rawStr(odd);
    w.i32(0);
    touch(file(u8("Templates.dat")), w.data());
    TZqLibrary lib(folder());
    lib.Load();
    lib.AddGroup(lib.Root(), u8("新分组")); // the odd name blocks no change
    EXPECT_TRUE(libraryBytes().contains(odd));
    EXPECT_EQ(libraryBytes().count(odd), 3);
    lib.Rename(lib.FindById(tid(1)), u8("单据")); // a name typed anew is stored as typed
    // After the rename only the root's file name and the alias keep the odd bytes, so two remain.
    EXPECT_EQ(libraryBytes().count(odd), 2);
}

TEST_F(LibraryTest, ALibraryFileThatIsNoRegularFileOrTooLargeIsRefused)
{
    const QString path = file(u8("Templates.dat"));
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [&] { return QFile::link(u8("/dev/zero"), path); }},
        {"a folder", [&] { return QDir().mkdir(path); }},
        {"a file larger than any library",
         [&] {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.resize(kMaxLibraryBytes + 1);
         }},
    };
    for (const auto& c : cases) {
        // The previous case's file, link, FIFO or folder is removed first, so each case starts
        // from an empty path.
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_TRUE(c.make()) << c.what;
        TZqLibrary lib(folder());
        try {
            lib.Load();
            ADD_FAILURE() << c.what << " was read";
        } catch (const zq::Error& e) {
            EXPECT_TRUE(e.message().contains(u8("Templates.dat"))) << c.what;
        }
        // The refused file also blocks changes, so nothing is written over it.
        EXPECT_THROW(lib.AddGroup(lib.Root(), u8("甲")), zq::Error) << c.what;
    }
}

TEST_F(LibraryTest, ALockLeftByADeadCopyIsTakenAtOnce)
{
    TZqLibrary lib(folder());
    lib.Load();
    const QString lockPath = lib.LibraryPath() + u8(".lock");
    // Killed between creating the lock file and writing into it: an empty file.
    touch(lockPath, {});
    EXPECT_NO_THROW(lib.AddGroup(lib.Root(), u8("甲")));
    // Killed while holding the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // A child process takes the lock and reports through the pipe, so the parent never checks
    // before the lock is held.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = heldLock(lockPath);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], fd >= 0 ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char got = 0;
    // The read blocks until the child has written; "1" means the child's flock succeeded.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(got, '1');
    EXPECT_THROW(lib.AddGroup(lib.Root(), u8("乙")), zq::Error); // while it lives, it holds the lock
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_NO_THROW(lib.AddGroup(lib.Root(), u8("乙")));
    // The first change left 甲 and the last one added 乙, so the root has two groups.
    EXPECT_EQ(lib.Root()->Children.size(), 2u);
}

// ---------------------------------------------------------------- new templates

TEST(NewTemplateFields, ChecksNameThenWidthThenHeight)
{
    const struct {
        TNewTemplateFields f;
        bool withSize;
        const char* message;
    } cases[] = {
        {{u8("  "), false, u8("210"), u8("297"), {}}, true, "请输入模板名称！"},
        {{u8("单😀"), false, u8("210"), u8("297"), {}}, true, "名称中的字符“😀”无法保存，请换用其他字符！"},
        {{u8("单据"), false, u8("2l0"), u8("297"), {}}, true, "请输入模板宽度！"},
        {{u8("单据"), false, u8("0"), u8("297"), {}}, true, "请输入模板宽度！"},
        {{u8("单据"), false, u8("210"), u8(""), {}}, true, "请输入模板高度！"},
        {{u8("单据"), false, u8("210"), u8("99999999"), {}}, true, "请输入模板高度！"},
        {{u8("单据"), false, u8("x"), u8("y"), {}}, false, nullptr}, // properties: no size
        {{u8("单据"), false, u8(" 210 "), u8("297"), {}}, true, nullptr},
    };
    for (const auto& c : cases) {
        const auto problem = CheckNewTemplateFields(c.f, c.withSize);
        if (!c.message) {
            EXPECT_FALSE(problem) << c.f.Width.toStdString();
        } else {
            ASSERT_TRUE(problem) << c.message;
            EXPECT_EQ(problem->Message, u8(c.message));
        }
    }
}

TEST_F(LibraryTest, ANewTemplateIsBlankOfItsSizeInPixels)
{
    TZqLibrary lib(folder());
    const QString id = CreateNewTemplateFile(lib, {u8("单据"), false, u8("210"), u8("297"), {}});
    TZqTemplate t;
    t.LoadFromFile(lib.TemplatePath(id));
    // The sizes are taken as millimetres at 96 pixels per inch: 210 × 96 / 25.4 = 793.7, rounded
    // to 794, and 297 gives 1122.5, rounded to 1123.
    EXPECT_EQ(t.TempWidth, 794);   // 793.7 px
    EXPECT_EQ(t.TempHeight, 1123); // 1122.5 px
    EXPECT_EQ(t.BkColor, 0xFFFFFFu);
    EXPECT_EQ(t.ItemCount(), 0);
    EXPECT_TRUE(t.BkJpeg().isEmpty());

    // A picture that is no JPEG: the dialog's message, and no file left.
    touch(file(u8("bg.jpg")), "not a picture");
    try {
        CreateNewTemplateFile(lib, {u8("单据"), false, u8("10"), u8("10"), file(u8("bg.jpg"))});
        ADD_FAILURE() << "accepted";
    } catch (const zq::Error& e) {
        EXPECT_TRUE(e.message().startsWith(u8("出现意外错误，该模板可能无法正常使用：\r\n")));
    }
    // Only the first template's file is left; the failed one wrote no .tpl.
    EXPECT_EQ(QDir(folder()).entryList({u8("*.tpl")}).size(), 1);
}

// ---------------------------------------------------------------- first run

TEST_F(LibraryTest, TheFirstRunLibraryHoldsTheSamplesInGroups)
{
    const QStringList added = InstallSampleLibrary(folder(), samplesDir());
    // Six sample templates are installed; only 转账支票 is a cheque template, and every installed file
    // must load.
    EXPECT_EQ(added.size(), 6);
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* cheque = lib.FindByPath(u8("银行票据/转账支票"));
    ASSERT_TRUE(cheque);
    EXPECT_TRUE(cheque->IsChequeTemplate);
    EXPECT_EQ(lib.FindByPath(u8("发票"))->Children.size(), 2u);
    for (const TZqNode* t : TemplatesInOrder(*lib.Root())) {
        EXPECT_EQ(t->IsChequeTemplate, t == cheque);
        TZqTemplate tpl;
        EXPECT_NO_THROW(tpl.LoadFromFile(lib.TemplatePath(t->FileName))) << t->Name.toStdString();
    }
    // Without samples the library still starts with its top node.
    QTemporaryDir other;
    // An empty samples path adds nothing, yet the library file with its top node is still written.
    EXPECT_TRUE(InstallSampleLibrary(other.path(), {}).isEmpty());
    TZqLibrary empty(other.path());
    empty.Load();
    EXPECT_TRUE(QFileInfo::exists(empty.LibraryPath()));
}

// Templates put into a folder without a library file: listed under one
// group by their ids, the cheque recognised by the cheque check, a damaged
// file left out; "no" writes the top node alone. Either way it is done once.
TEST_F(LibraryTest, TemplatesWithoutALibraryFileAreListedOnRequest)
{
    for (bool take : {true, false}) {
        QTemporaryDir dir;
        QFile::copy(samplesDir() + u8("/cheque.tpl"), dir.filePath(u8("转账支票.tpl")));
        QFile::copy(samplesDir() + u8("/invoice.tpl"), dir.filePath(u8("销售发票.tpl")));
        zq::writeFileAtomic(dir.filePath(u8("坏的.tpl")), "not a template");
        // The damaged file is listed too, since listing goes by file names only.
        EXPECT_EQ(TemplatesWithoutLibrary(dir.path()), (QStringList{u8("坏的"), u8("转账支票"), u8("销售发票")}));
        const QStringList listed = BuildLibraryFromTemplates(dir.path(), take);
        // With take, the two readable templates are listed and the damaged one is left out;
        // without it nothing is listed.
        EXPECT_EQ(listed.size(), take ? 2 : 0);
        // In both cases a library file now exists, so the folder is not offered again.
        EXPECT_TRUE(TemplatesWithoutLibrary(dir.path()).isEmpty()) << "asked once";
        TZqLibrary lib(dir.path());
        lib.Load();
        EXPECT_EQ(TemplatesInOrder(*lib.Root()).size(), take ? 2u : 0u);
        if (!take)
            continue;
        const TZqNode* cheque = lib.FindByPath(u8("数据文件夹中的模板/转账支票"));
        ASSERT_TRUE(cheque);
        EXPECT_TRUE(cheque->IsChequeTemplate);
        // Named by hand: listed under its name, copied under an id of the library's form.
        EXPECT_TRUE(IsTemplateId(cheque->FileName)) << cheque->FileName.toStdString();
        // The cheque template gets a file under its new id beside the hand-named original.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(cheque->FileName + u8(".tpl"))));
        EXPECT_FALSE(lib.FindByPath(u8("数据文件夹中的模板/销售发票"))->IsChequeTemplate);
    }
}

TEST_F(LibraryTest, OnlyTheFirstRunBringsTheSamples)
{
    const QString data = file(u8("home/Data"));
    qputenv("ZQBP_DATA", data.toUtf8());
    qputenv("ZQBP_SAMPLES", samplesDir().toUtf8());
    // The environment points at a data folder that does not exist yet, so this call is a first
    // run: it returns that folder, creates Data.db and installs six samples.
    EXPECT_EQ(zq::prepareLibraryDataFolder(), data);
    EXPECT_TRUE(QFileInfo::exists(data + u8("/Data.db")));
    TZqLibrary lib(data);
    lib.Load();
    EXPECT_EQ(TemplatesInOrder(*lib.Root()).size(), 6u);
    // An existing folder is left as it is: a deleted sample stays deleted.
    lib.RemoveGroup(lib.FindByPath(u8("物流")));
    zq::prepareLibraryDataFolder();
    lib.Load();
    EXPECT_EQ(TemplatesInOrder(*lib.Root()).size(), 4u);
    // Both variables are cleared so later tests do not see them.
    qunsetenv("ZQBP_DATA");
    qunsetenv("ZQBP_SAMPLES");
}

} // namespace
