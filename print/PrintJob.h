#pragma once
// One job on a printer: pages drawn in template pixels onto the paper of a
// form from its corner, written as a PDF whose pages have the paper's exact
// size. The PDF target keeps that file (written aside and renamed when
// whole); a spooler queue is handed it as one job, each page upright on the
// paper: a landscape page is turned by the program the way the driver turns
// landscape (its rotation angle), so the spooler neither scales nor turns it.
#include "ZqPrinters.h"
#include "base/Error.h"
#include "base/SysError.h"
#include "platform/Canvas.h"

#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace zqp {

// Where the pages of a run went.
struct TZqPrintResult {
    int Pages = 0; // sheets put out, copies counted
    QString Printer;
    QString Paper;
    QString File;  // the PDF target's file; empty for a queue
    int JobId = 0; // the spooler's job; 0 for the file
    // "已打印 N 页到 …": the printer with its job and paper, or the file.
    QString Summary() const;
};

// A landscape page drawn turned onto upright paper of w x h device units: the
// transform from the page's to the paper's coordinates for the driver's angle
// (90: the page's top along the paper's left edge; any other: along its right).
QTransform TurnOntoPaper(int angle, double w, double h);

class TZqPrintJob {
public:
    // Opens the job (zq::Error when the printer is unknown or cannot start);
    // `outputFile` names the PDF target's file.
    TZqPrintJob(const QString& printer, const TZqForm& form, bool landscape, int angle, const QString& docName,
                const QString& outputFile);
    // A job not finished is thrown away: no file, nothing spooled.
    ~TZqPrintJob();
    TZqPrintJob(const TZqPrintJob&) = delete;
    TZqPrintJob& operator=(const TZqPrintJob&) = delete;

    // Draws one page: a surface of tw x th template pixels whose origin is the paper's corner.
    void Page(int tw, int th, const std::function<void(zq::Canvas&)>& draw);
    // Ends the job: the file committed, or the PDF handed to the queue.
    TZqPrintResult Finish();

private:
    zq::Error Failure(const QString& spooler) const;
    QString m_printer;
    TZqForm m_form;
    bool m_landscape, m_toFile;
    int m_angle;
    QString m_docName, m_outputFile, m_pdf;
    std::unique_ptr<zq::AsideFile> m_aside;
    QTemporaryDir m_tmp;
    std::unique_ptr<QPrinter> m_dev;
    QPainter m_painter;
    int m_pages = 0;
    bool m_done = false;
};

} // namespace zqp
