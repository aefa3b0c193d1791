/*
 * Lists SANE scanners and takes one colour page from a chosen one as a BGR image with its
 * resolution. Each public call starts SANE through a SaneSession that calls sane_exit on every way
 * out, including a throw. AcquireScan opens the device, asks for colour mode and a clamped
 * resolution, starts the scan, checks the frame format, and reads all bytes in 64 KiB chunks up to
 * a size cap. It then converts the rows to BGR. Every SANE failure becomes a zq::Error whose text
 * comes from statusText.
 */
#include "Scanner.h"

#include "base/Error.h"

#include <opencv2/imgproc.hpp>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace zq::rec {

namespace {

QString statusText(SANE_Status s)
{
    // Common device states get a short message in the user's language; any other status falls back
    // to SANE's own text.
    switch (s) {
    case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("扫描仪正忙");
    case SANE_STATUS_JAMMED: return QStringLiteral("扫描仪卡纸");
    case SANE_STATUS_NO_DOCS: return QStringLiteral("扫描仪里没有纸");
    case SANE_STATUS_COVER_OPEN: return QStringLiteral("扫描仪盖子开着");
    case SANE_STATUS_IO_ERROR: return QStringLiteral("与扫描仪通讯出错");
    case SANE_STATUS_NO_MEM: return QStringLiteral("内存不足");
    case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("没有使用扫描仪的权限");
    case SANE_STATUS_INVAL: return QStringLiteral("扫描仪不接受这个设置");
    case SANE_STATUS_CANCELLED: return QStringLiteral("扫描已取消");
    default: return QString::fromUtf8(sane_strstatus(s));
    }
}

// SANE started for the life of one call, whatever path leaves it.
struct SaneSession {
    SaneSession()
    {
        SANE_Int version = 0;
        const SANE_Status s = sane_init(&version, nullptr);
        if (s != SANE_STATUS_GOOD)
            throw Error(QStringLiteral("无法启动扫描仪接口（SANE）：%1").arg(statusText(s)));
    }
    ~SaneSession() { sane_exit(); }
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
};

// h stays null until sane_open succeeds, and started is set only after sane_start, so the
// destructor cancels only a running scan and closes only a real handle.
struct OpenDevice {
    SANE_Handle h = nullptr;
    bool started = false;
    ~OpenDevice()
    {
        if (h) {
            if (started)
                sane_cancel(h);
            sane_close(h);
        }
    }
};

int findOption(SANE_Handle h, const char* name)
{
    SANE_Int count = 0;
    // Option 0 holds the number of options, so the search starts at 1; it returns -1 when the name
    // is absent, inactive or not settable.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)
            && SANE_OPTION_IS_SETTABLE(d->cap))
            return i;
    }
    return -1;
}

void setResolution(SANE_Handle h, int dpi)
{
    const int i = findOption(h, SANE_NAME_SCAN_RESOLUTION);
    if (i < 0)
        return; // a device with one fixed resolution
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    // Fixed-point options take SANE_FIX(dpi), for example SANE_FIX(300) for 300 dpi; integer
    // options take the number as it is.
    SANE_Word v = d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
    sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
}

void setColour(SANE_Handle h)
{
    const int i = findOption(h, SANE_NAME_SCAN_MODE);
    if (i < 0)
        return;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return;
    for (const SANE_String_Const* m = d->constraint.string_list; *m; ++m)
        if (std::strcmp(*m, SANE_VALUE_SCAN_MODE_COLOR) == 0 || std::strcmp(*m, "Color") == 0) {
            // The buffer is as large as the option's declared size, so SANE never reads past it,
            // and at least long enough for the chosen string and its terminator.
            std::vector<char> v(size_t(std::max(d->size, SANE_Int(std::strlen(*m) + 1))), 0);
            std::strcpy(v.data(), *m);
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), nullptr);
            return;
        }
}

// The resolution the device reports it will scan at (0 when it has no such option).
double currentResolution(SANE_Handle h)
{
    const int i = findOption(h, SANE_NAME_SCAN_RESOLUTION);
    if (i < 0)
        return 0;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    SANE_Word v = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &v, nullptr) != SANE_STATUS_GOOD)
        return 0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(v) : double(v);
}

} // namespace

QList<ScannerDevice> ListScanners()
{
    SaneSession sane;
    const SANE_Device** list = nullptr;
    const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
    if (s != SANE_STATUS_GOOD)
        throw Error(QStringLiteral("无法列出扫描仪：%1").arg(statusText(s)));
    QList<ScannerDevice> out;
    // The device list ends with a null entry.
    for (int i = 0; list && list[i]; ++i)
        out.append({QString::fromUtf8(list[i]->name), QStringLiteral("%1 %2").arg(QString::fromUtf8(list[i]->vendor),
                                                                                  QString::fromUtf8(list[i]->model))});
    return out;
}

ScanImage AcquireScan(const QString& device, int dpi)
{
    // A request outside the range is brought into it, so 600 becomes 300 and 150 becomes 200.
    dpi = std::clamp(dpi, kMinScanDpi, kMaxScanDpi);
    SaneSession sane;
    // dev is declared after sane, so the device is closed before sane_exit runs.
    OpenDevice dev;
    const QByteArray name = device.toUtf8();
    SANE_Status s = sane_open(name.constData(), &dev.h);
    if (s != SANE_STATUS_GOOD) {
        // The handle is reset so the destructor does not close a device that never opened.
        dev.h = nullptr;
        throw Error(QStringLiteral("无法打开扫描仪“%1”：%2").arg(device, statusText(s)));
    }
    setColour(dev.h);
    // Resolution is set after colour mode because findOption accepts only active options, and the
    // mode can change which ones are active.
    setResolution(dev.h, dpi);
    s = sane_start(dev.h);
    if (s != SANE_STATUS_GOOD)
        throw Error(QStringLiteral("扫描仪“%1”拒绝扫描：%2").arg(device, statusText(s)));
    dev.started = true;
    SANE_Parameters p{};
    s = sane_get_parameters(dev.h, &p);
    if (s != SANE_STATUS_GOOD)
        throw Error(QStringLiteral("扫描仪“%1”出错：%2").arg(device, statusText(s)));
    const bool rgb = p.format == SANE_FRAME_RGB, gray = p.format == SANE_FRAME_GRAY;
    // Only single-pass 8-bit RGB or grey frames are accepted.
    if ((!rgb && !gray) || p.depth != 8 || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        throw Error(QStringLiteral("扫描仪“%1”送来的图像格式无法使用（需要8位彩色或灰度）").arg(device));
    std::vector<uchar> data;
    // The byte limit is three bytes per pixel for the largest accepted scan, 360 million bytes.
    const size_t limit = size_t(kMaxScanPixels) * 3;
    std::vector<uchar> chunk(65536);
    for (;;) {
        SANE_Int len = 0;
        s = sane_read(dev.h, chunk.data(), SANE_Int(chunk.size()), &len);
        if (s == SANE_STATUS_EOF)
            break;
        if (s != SANE_STATUS_GOOD)
            throw Error(QStringLiteral("扫描中断：%1").arg(statusText(s)));
        data.insert(data.end(), chunk.begin(), chunk.begin() + len);
        if (data.size() > limit)
            throw Error(QStringLiteral("扫描图像太大，无法识别"));
    }
    const int bpl = p.bytes_per_line;
    // Only whole rows count, so a trailing partial row is dropped; p.lines is not positive when
    // the device cannot tell the height in advance, and then only one row is required.
    const int lines = int(data.size() / size_t(bpl));
    if (lines < 1 || (p.lines > 0 && lines < p.lines))
        throw Error(QStringLiteral("扫描仪“%1”送来的图像不完整").arg(device));
    // raw uses data's buffer with bpl as its row stride, which may exceed the pixel bytes;
    // cvtColor writes a separate out.bgr, so nothing refers to data after the return.
    cv::Mat raw(lines, p.pixels_per_line, rgb ? CV_8UC3 : CV_8UC1, data.data(), size_t(bpl));
    ScanImage out;
    if (rgb)
        cv::cvtColor(raw, out.bgr, cv::COLOR_RGB2BGR);
    else
        cv::cvtColor(raw, out.bgr, cv::COLOR_GRAY2BGR);
    // The resolution is read back while the device is still open, because the device may have
    // rounded the requested value.
    const double reported = currentResolution(dev.h);
    out.dpi = reported > 0 ? reported : dpi;
    return out;
}

} // namespace zq::rec
