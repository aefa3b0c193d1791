#include "Ocr.h"

#include <QDir>
#include <QFileInfo>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

namespace zq::rec {

namespace {

bool hasLanguage(const QString& dir, const char* lang)
{
    return QFileInfo::exists(dir + u'/' + QLatin1String(lang) + QStringLiteral(".traineddata"));
}

QString defaultDataPath()
{
    const QString env = qEnvironmentVariable("ZQBP_TESSDATA");
    if (!env.isEmpty())
        return env;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    for (const char* d :
         {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata"})
        if (QDir(QString::fromLatin1(d)).exists())
            return QString::fromLatin1(d);
    return {};
}

} // namespace

TextReader::TextReader(const QString& dataPath)
{
    const QString dir = dataPath.isEmpty() ? defaultDataPath() : dataPath;
    const bool chi = hasLanguage(dir, "chi_sim"), eng = hasLanguage(dir, "eng");
    QByteArray langs;
    if (qEnvironmentVariableIsSet("ZQBP_OCR_LANGS"))
        langs = qgetenv("ZQBP_OCR_LANGS");
    else if (chi) // the Chinese model reads Latin letters and digits too, and better than the two mixed
        langs = "chi_sim";
    else if (eng)
        langs = "eng";
    if (langs.isEmpty()) {
        m_problem = QStringLiteral(
            "找不到文字识别的语言包（chi_sim、eng，请安装 tesseract-ocr-chi-sim 和 "
            "tesseract-ocr-eng），无法读出表单上的文字，字段按类型命名");
        return;
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray path = QFile::encodeName(dir);
    if (api->Init(path.constData(), langs.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        m_problem =
            QStringLiteral("文字识别无法启动（语言包 %1 无法读取），字段按类型命名").arg(QString::fromLatin1(langs));
        return;
    }
    api->SetVariable("debug_file", "/dev/null");
    // Labels are dark print on paper: no second pass over an inverted picture.
    api->SetVariable("tessedit_do_invert", "0");
    api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    m_api = std::move(api);
    if (!chi)
        m_problem = QStringLiteral("找不到简体中文语言包 chi_sim（请安装 tesseract-ocr-chi-sim），只能读出拉丁字母");
}

TextReader::~TextReader()
{
    if (m_api)
        m_api->End();
}

QString TextReader::ReadLine(const cv::Mat& gray, const cv::Rect& where, double dpi)
{
    if (!m_api)
        return {};
    // A margin of paper around the line, and small print enlarged to the
    // height the recogniser reads best.
    const int pad = std::max(4, where.height / 3);
    const cv::Rect r = cv::Rect(where.x - pad, where.y - pad, where.width + 2 * pad, where.height + 2 * pad)
                       & cv::Rect(0, 0, gray.cols, gray.rows);
    if (r.width < 2 || r.height < 2)
        return {};
    QString s;
    // Small print is enlarged to the height the recogniser reads best, large
    // print reduced; a line it cannot read as a line is tried as raw text.
    double f = 1;
    if (where.height < 32)
        f = 32.0 / std::max(where.height, 1);
    else if (where.height > 80)
        f = 80.0 / where.height;
    cv::Mat line = gray(r);
    if (f != 1)
        cv::resize(line, line, {}, f, f, f > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    for (const auto mode : {tesseract::PSM_SINGLE_LINE, tesseract::PSM_RAW_LINE}) {
        m_api->SetPageSegMode(mode);
        m_api->SetImage(line.data, line.cols, line.rows, 1, int(line.step));
        m_api->SetSourceResolution(std::max(70, int(dpi * f)));
        std::unique_ptr<char[]> text(m_api->GetUTF8Text());
        s = text ? QString::fromUtf8(text.get()) : QString();
        s.remove(u' ');
        s.remove(u'\n');
        s.remove(u'\t');
        if (!s.isEmpty())
            break;
    }
    return s;
}

} // namespace zq::rec
