#pragma once
// Printed labels read with Tesseract (simplified Chinese and Latin).
#include <QString>
#include <opencv2/core.hpp>
#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace zq::rec {

class TextReader {
public:
    // `dataPath` empty: Tesseract's own folder (or ZQBP_TESSDATA when set).
    explicit TextReader(const QString& dataPath = {});
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // False when no language could be loaded; Problem() then says why in the
    // user's words. A reader without Chinese reads Latin only, and says so too.
    bool Ready() const { return m_api != nullptr; }
    const QString& Problem() const { return m_problem; }

    // The text of one line in a grey picture (dark print on white), without
    // spaces; empty when nothing is read.
    QString ReadLine(const cv::Mat& gray, const cv::Rect& where, double dpi);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QString m_problem;
};

} // namespace zq::rec
