/*
 * Fills a data folder's library: it finds the built sample templates, copies each one found under
 * a new id, and lists it in its top-level group. For a folder that holds .tpl files but no
 * Templates.dat, it either lists those files or writes only the top node, so that the question is
 * not asked again. All tree edits go through TZqLibrary, whose AddGroup and AddTemplate each save
 * the library file. The explicit write at the end of each function covers the case where nothing
 * was added. prepareLibraryDataFolder installs the samples only on a first run.
 */
#include "SampleLibrary.h"

#include "TemplateLibrary.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "model/TemplateChecks.h"
#include "model/ZqTemplate.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The group is looked up by its bare name, so each group is a child of the root. The file name is
// relative to the samples folder. The cheque flag becomes the node's cheque-template mark.
struct Sample {
    const char16_t* group;
    const char16_t* name;
    const char16_t* file;
    bool cheque;
};

// Groups as an office sorts its paper: bank, tax invoices, receipts, shipping.
constexpr Sample kSamples[] = {
    {u"银行票据", u"转账支票", u"cheque.tpl", true},
    {u"发票", u"商业销售统一发票", u"invoice.tpl", false},
    {u"发票", u"销售货物清单发票", u"detail-invoice.tpl", false},
    {u"收付款凭证", u"收款收据", u"receipt.tpl", false},
    {u"物流", u"快递运单", u"waybill.tpl", false},
    {u"物流", u"商品标签", u"label.tpl", false},
};

QString programDirectory()
{
    // Without an application object the folder of the running executable is taken from
    // /proc/self/exe, which makes this path Linux-only.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QString SampleTemplatesFolder()
{
    const QString dir = programDirectory();
    QStringList candidates;
    const QString env = qEnvironmentVariable("ZQBP_SAMPLES");
    if (!env.isEmpty())
        candidates << env;
    candidates << dir + QStringLiteral("/samples") << dir + QStringLiteral("/../share/zqbp/samples")
               << QStringLiteral(ZQBP_INSTALL_SAMPLES) << QStringLiteral(ZQBP_BUILD_SAMPLES);
    // A candidate counts only when it holds cheque.tpl. The first match in order wins, so
    // $ZQBP_SAMPLES overrides every other location.
    for (const QString& c : candidates)
        if (QFileInfo(c + QStringLiteral("/cheque.tpl")).isFile())
            return QDir::cleanPath(c);
    // With an empty result, InstallSampleLibrary adds no template but still writes the top node.
    return {};
}

QStringList InstallSampleLibrary(const QString& dataFolder, const QString& samplesFolder)
{
    TZqLibrary library(dataFolder);
    library.Load();
    QStringList added;
    for (const Sample& s : kSamples) {
        // An empty samples folder gives an empty file name, which the isFile test rejects, so
        // every sample is skipped.
        const QString file = samplesFolder.isEmpty() ? QString() : samplesFolder + u'/' + QString::fromUtf16(s.file);
        if (!QFileInfo(file).isFile())
            continue;
        const QString groupName = QString::fromUtf16(s.group);
        const TZqNode* group = library.FindByPath(groupName);
        if (!group)
            group = library.AddGroup(library.Root(), groupName);
        // The sample cheque has the items the cheque register fills, so
        // printing it from the library fills a register row.
        TZqTemplate tpl;
        // The sample passes through LoadFromFile and SaveToFile rather than a byte copy. A sample
        // that fails to load stops the install by exception, and the samples added before it stay
        // listed.
        tpl.LoadFromFile(file);
        const QString id = NewTemplateId();
        tpl.SaveToFile(library.TemplatePath(id));
        // Each call saves Templates.dat under the lock, so the file on disk grows one sample at a
        // time.
        library.AddTemplate(group, QString::fromUtf16(s.name), id, s.cheque);
        added << QString::fromUtf16(s.name);
    }
    // Without samples the library still starts with its top node on disk.
    if (!QFileInfo::exists(library.LibraryPath()))
        zq::writeFileAtomic(library.LibraryPath(), WriteLibrary(*library.Root()));
    return added;
}

QStringList TemplatesWithoutLibrary(const QString& dataFolder)
{
    TZqLibrary library(dataFolder);
    // Only existence matters: a damaged or unreadable library file still counts as present.
    if (QFileInfo::exists(library.LibraryPath()))
        return {};
    QStringList ids;
    // completeBaseName drops only the last suffix, so "a.b.tpl" gives the id "a.b". QDir::Name
    // keeps the list sorted.
    const QFileInfoList files =
        QDir(dataFolder).entryInfoList({QStringLiteral("*.tpl")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& f : files)
        ids << f.completeBaseName();
    return ids;
}

QStringList BuildLibraryFromTemplates(const QString& dataFolder, bool take)
{
    TZqLibrary library(dataFolder);
    library.Load();
    QStringList listed;
    // Without take the loop is skipped and only the top node is written, if the file is missing.
    if (take) {
        const QStringList ids = TemplatesWithoutLibrary(dataFolder);
        // The group is created lazily, so a folder whose files are all skipped gets no empty
        // group.
        const TZqNode* group = nullptr;
        for (const QString& name : ids) {
            TZqTemplate tpl;
            QString why;
            const QString file = QDir(dataFolder).filePath(name + QStringLiteral(".tpl"));
            try {
                tpl.LoadFromFile(file);
                CheckNameText(name);
            } catch (const std::exception&) {
                // std::exception is caught, so any failure in loading or in the name check skips
                // the file instead of aborting the build.
                continue; // a damaged file or a name the library cannot hold stays a loose file
            }
            // A file named by hand ("转账支票.tpl") is listed under its name with
            // a copy under an id of the library's own form; the file stays.
            QString id = name;
            // A name already in id form is listed as it stands and refers to the existing file.
            // Any other name needs a copy under a new id.
            if (!IsTemplateId(name)) {
                id = NewTemplateId();
                // QFile::copy fails when the target already exists; the template is then left
                // unlisted.
                if (!QFile::copy(file, library.TemplatePath(id)))
                    continue;
            }
            if (!group)
                group = library.AddGroup(library.Root(), QStringLiteral("数据文件夹中的模板"));
            // The group pointer is taken again from the returned node, because Change may re-read
            // the tree and free the node passed in.
            group = library.AddTemplate(group, name, id, CheckChequeTemplate(tpl, why))->Parent;
            listed << name;
        }
    }
    // Even when nothing was listed the file is written, so TemplatesWithoutLibrary returns an
    // empty list from then on.
    if (!QFileInfo::exists(library.LibraryPath()))
        zq::writeFileAtomic(library.LibraryPath(), WriteLibrary(*library.Root()));
    return listed;
}

namespace zq {

QString prepareLibraryDataFolder()
{
    // This must be read before prepareDataFolder, which creates the folder.
    const bool firstRun = !QFileInfo::exists(dataFolder());
    const QString folder = prepareDataFolder();
    // The samples are installed only into a folder that did not exist; an existing folder never
    // gets them again, even with an empty library.
    if (firstRun)
        InstallSampleLibrary(folder, SampleTemplatesFolder());
    return folder;
}

} // namespace zq
