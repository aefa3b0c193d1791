/*
 * Builds the "关于" dialog from a Branding: an optional logo, the caption in a read-only box, a form
 * of the distributor's texts, and an OK button that accepts the dialog. Addresses become clickable
 * labels through linkLabel.
 */
#include "AboutDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zq::Branding;

namespace {

// A web or mail address: blue, red under the mouse, opening the address when clicked.
QLabel* linkLabel(const QString& text, const QString& url, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // An empty text gives an empty label, so a missing address leaves the row blank rather than
    // linking to a bare "mailto:".
    if (text.isEmpty())
        return l;
    // Both parts are HTML-escaped, so an & or a quote in the branding cannot break the markup.
    l->setText(QStringLiteral("<style>a{color:#0000ff;text-decoration:none}a:hover{color:#ff0000}</style>"
                              "<a href=\"%1\">%2</a>")
                   .arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true);
    return l;
}

} // namespace

TfrmAbout::TfrmAbout(const Branding& branding, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(this);
    if (!branding.Logo.isNull()) {
        auto* logo = new QLabel(this);
        // Only shrinks: an 800-pixel logo is scaled to 360, while a 200-pixel one stays at 200.
        logo->setPixmap(QPixmap::fromImage(branding.Logo.scaledToWidth(qMin(360, branding.Logo.width()))));
        layout->addWidget(logo);
    }
    auto* memo = new QPlainTextEdit(branding.caption(), this);
    memo->setReadOnly(true);
    // Three text lines high, whatever the length of the caption.
    memo->setFixedHeight(memo->fontMetrics().height() * 3);
    layout->addWidget(memo);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("发布日期: "), new QLabel(QStringLiteral("2014年4月10日"), this));
    const QString home = branding.text(Branding::HomePage);
    form->addRow(QStringLiteral("官方网站: "), linkLabel(home, home, this));
    const QString mail = branding.text(Branding::Email);
    form->addRow(QStringLiteral("电子邮件: "), linkLabel(mail, QStringLiteral("mailto:") + mail, this));
    form->addRow(QStringLiteral("服务电话: "), new QLabel(branding.text(Branding::Telephone), this));
    form->addRow(QStringLiteral("版权所有: "), new QLabel(branding.text(Branding::Copyright), this));
    form->addRow(QStringLiteral("监    制: "), new QLabel(branding.text(Branding::Supervisor), this));
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    // Marked default so Enter presses it; accepted() closes the dialog with Accepted.
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}
