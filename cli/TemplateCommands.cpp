// build, dump and render: templates to and from JSON, and filled pages to PNG or PDF.
#include "Commands.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "library/TemplateLibrary.h"
#include "model/NameValues.h"
#include "model/TemplateJson.h"
#include "model/TemplatePaint.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "platform/QtCanvas.h"
#include "store/DataFolder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace zq;

namespace zq::cli {

namespace {

// Options gathered by parse: the non-option arguments, the -o path, every -v file in order, and
// the render switches. A dpi of 0 means the caller's default applies.
struct Options {
    QStringList positional;
    QString output;
    QStringList valueFiles;
    bool screen = false;
    bool display = false;
    int dpi = 0;
};

// Each verb enables only its own options. A disabled option, like any other argument that starts
// with '-' and has more than one character, is refused as unknown, while a lone '-' is kept as
// positional.
Options parse(const QStringList& args, bool allowValues, bool allowRender, bool allowDisplay = false)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Captures i by reference, so the value is read through optionValue at the loop's current
        // index.
        auto next = [&] { return optionValue(args, i); };
        if (a == u"-o")
            o.output = next();
        else if (allowValues && a == u"-v")
            o.valueFiles.append(next());
        else if (allowDisplay && a == u"--display")
            o.display = true;
        else if (allowRender && a == u"--screen")
            o.screen = true;
        else if (allowRender && a == u"--dpi") {
            bool ok = false;
            o.dpi = next().toInt(&ok);
            // Rejects text that is not an integer as well as values outside 10 to 2400, so 0 can
            // only mean that no --dpi was given.
            if (!ok || o.dpi < 10 || o.dpi > 2400)
                throw Error(QStringLiteral("--dpi 应为 10 到 2400 之间的整数"));
        } else if (a.startsWith(u'-') && a.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        else
            o.positional.append(a);
    }
    return o;
}

} // namespace

void loadTemplate(TZqTemplate& t, const QString& argument)
{
    // A file, or a template of the library by its id or path.
    const QString path = TemplateFileOfArgument(argument, dataFolder());
    try {
        t.LoadFromFile(path);
    } catch (const Error& e) {
        throw Error(QStringLiteral("打开文件失败：%1：%2").arg(path, e.message()));
    }
}

// The bill filled from the VALUES file, if any (PrepareBill).
void prepareValues(TZqTemplate& t, const QStringList& valueFiles)
{
    // A formula cycle only warns; the values are still prepared.
    if (t.FormulaCycle())
        err(QStringLiteral("警告：公式中存在循环引用\n"));
    if (valueFiles.size() > 1)
        throw Error(QStringLiteral("只能用一个 -v 给出取值文件"));
    // Without -v, PrepareBill still runs, with an empty list of name/value lines.
    PrepareBill(t, valueFiles.isEmpty() ? std::vector<TZqNameValueLine>() : ReadNameValueFile(valueFiles[0]));
}

int runBuild(const QStringList& args)
{
    const Options o = parse(args, false, false);
    // build accepts no -v, --dpi or --screen; parse refuses them as unknown options.
    if (o.positional.size() != 1 || o.output.isEmpty())
        throw Error(QStringLiteral("用法：zqbp-batch build TEMPLATE.json -o OUT.tpl"));
    TZqTemplate t;
    // True when some characters could not be stored in GBK; the template is still saved, with a
    // warning on standard error.
    const bool lossy = TemplateFromJson(readWholeFile(o.positional[0]), t);
    if (lossy)
        err(QStringLiteral("警告：部分字符无法以GBK保存，已写为“?”\n"));
    t.SaveToFile(o.output);
    return 0;
}

int runDump(const QStringList& args)
{
    const Options o = parse(args, false, false);
    if (o.positional.size() != 1)
        throw Error(QStringLiteral("用法：zqbp-batch dump TEMPLATE.tpl"));
    TZqTemplate t;
    loadTemplate(t, o.positional[0]);
    const QByteArray json = TemplateToJson(t);
    if (o.output.isEmpty())
        out(QString::fromUtf8(json));
    else
        writeFileAtomic(o.output, json);
    return 0;
}

int runRender(const QStringList& args)
{
    const Options o = parse(args, true, true);
    if (o.positional.size() != 1 || o.output.isEmpty())
        throw Error(QStringLiteral(
            "用法：zqbp-batch render TEMPLATE.tpl [-v VALUES] [--screen] [--dpi N] -o OUT.png|OUT.jpg|OUT.pdf"));
    TZqTemplate t;
    loadTemplate(t, o.positional[0]);
    prepareValues(t, o.valueFiles);
    // --screen paints as in input mode, otherwise as printed.
    const int mode = o.screen ? dmInput : dmPrint;
    const QString suffix = QFileInfo(o.output).suffix().toLower();
    // Also keeps a PDF page within the 200 inches a PDF file holds.
    CheckPageSize(t.TempWidth, t.TempHeight);

    auto paint = [&](QPainter& p, int dpi) {
        QtCanvas dc(p);
        Mapping m;
        m.windowExt = QSize(t.TempWidth, t.TempHeight);
        // Template sizes are taken as 96 per inch, so a template 800 wide at 300 dpi maps to 800 *
        // 300 / 96 = 2500 device pixels.
        m.viewportExt = QSize(roundToInt(t.TempWidth * dpi / 96.0), roundToInt(t.TempHeight * dpi / 96.0));
        dc.setMapping(m);
        PaintTemplate(t, dc, mode);
    };

    if (suffix == u"png" || suffix == u"jpg") {
        // Images default to 96 dpi, one image pixel per template unit.
        const int dpi = o.dpi ? o.dpi : 96;
        const double scale = dpi / 96.0;
        // Caps the image at 400 million pixels. An 800 by 1100 template at 600 dpi scales by 6.25
        // to 5000 by 6875, about 34 million pixels, and passes.
        if (t.TempWidth * scale * t.TempHeight * scale > 400e6)
            throw Error(QStringLiteral("图片过大，请降低 --dpi"));
        QImage img(roundToInt(t.TempWidth * scale), roundToInt(t.TempHeight * scale), QImage::Format_RGB32);
        img.fill(Qt::white);
        // Dots per metre: 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
        img.setDotsPerMeterX(roundToInt(dpi / 0.0254));
        img.setDotsPerMeterY(roundToInt(dpi / 0.0254));
        {
            QPainter p(&img);
            paint(p, dpi);
        }
        QByteArray png;
        {
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            // PNG uses the encoder's default quality (-1) and JPEG quality 90. Encoding happens in
            // memory, so the output file is written only after it succeeded.
            if (!img.save(&buf, suffix == u"png" ? "PNG" : "JPEG", suffix == u"png" ? -1 : 90))
                throw Error(QStringLiteral("无法生成图片"));
        }
        writeFileAtomic(o.output, png);
    } else if (suffix == u"pdf") {
        const int dpi = o.dpi ? o.dpi : 600;
        QByteArray pdf;
        {
            QBuffer buf(&pdf);
            buf.open(QIODevice::WriteOnly);
            QPdfWriter w(&buf);
            w.setResolution(dpi);
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            // ExactMatch keeps the page at the template's size in millimetres instead of a nearby
            // standard paper size; with zero margins the template fills the page.
            w.setPageSize(QPageSize(QSizeF(t.TempWidth / kPixelsPerMm, t.TempHeight / kPixelsPerMm),
                                    QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            w.setCreator(QStringLiteral("zqbp"));
            QPainter p(&w);
            paint(p, dpi);
        }
        writeFileAtomic(o.output, pdf);
    } else {
        throw Error(QStringLiteral("输出文件应为 .png、.jpg 或 .pdf：%1").arg(o.output));
    }
    return 0;
}

// One name=value line per input item, after the values were applied; with
// --display the text each item shows instead of its value.
int runEval(const QStringList& args)
{
    // eval accepts -v and --display but not the render options.
    const Options o = parse(args, true, false, true);
    if (o.positional.size() != 1)
        throw Error(QStringLiteral("用法：zqbp-batch eval TEMPLATE.tpl [-v VALUES] [--display]"));
    TZqTemplate t;
    loadTemplate(t, o.positional[0]);
    prepareValues(t, o.valueFiles);
    QString text;
    if (!o.display) {
        for (const QString& line : t.GetNameValues())
            text += line + u'\n';
    } else {
        for (int i = 0; i < t.ItemCount(); ++i) {
            const TZqItem* item = t.Item(i);
            if (!item->IsInput())
                continue;
            if (item->Kind() == itGrid) {
                // One line per cell, named as in the name=value lines.
                const auto* g = static_cast<const TZQGridEx*>(item);
                QStringList names;
                g->AppendNameValues(names);
                // k walks the names in step with the loops, column by column and down each
                // column's rows, so the list from AppendNameValues is read in that order.
                int k = 0;
                for (int c = 0; c < g->ColCount(); ++c)
                    for (int r = 0; r < g->RowCount(); ++r, ++k) {
                        // The name is the text before the first '='. With no '=', indexOf gives -1
                        // and left keeps the whole string.
                        const QString name = names[k].left(names[k].indexOf(u'='));
                        try {
                            text += name + u'=' + g->Cell(c, r)->DisplayText() + u'\n';
                        } catch (const Error& e) {
                            throw Error(QStringLiteral("项目“%1”：%2").arg(name, e.message()));
                        }
                    }
                continue;
            }
            try {
                text += item->Name() + u'=' + item->DisplayText() + u'\n';
            } catch (const Error& e) {
                throw Error(QStringLiteral("项目“%1”：%2").arg(item->Name(), e.message()));
            }
        }
    }
    out(text);
    return 0;
}

} // namespace zq::cli
