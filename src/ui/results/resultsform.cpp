// The "Results" window: one run log's facts, times per label, plot and threshold.
#include "results/resultsform.h"

#include "common/dialogs.h"
#include "results/resultsexport.h"
#include "results/resultsplot.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char* const kTableNote = "Times in milliseconds (reaction_ms) of the records shown and answered by a press; "
                               "a record shown again after Restart counts with its last presentation. "
                               "SD is the sample standard deviation (n \u2212 1).";

QString startText(const QString& iso)
{
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : iso;
}

QString labelText(const QString& label)
{
    return label.isEmpty() ? QStringLiteral("(no label)") : label;
}

} // namespace

ResultsPlotView::ResultsPlotView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plot"));
    setMinimumSize(640, 280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ResultsPlotView::setResults(const runresults::Results& results)
{
    results_ = results;
    update();
}

void ResultsPlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    resultsplot::paint(painter, QRectF(rect()), results_);
}

TResultsForm::TResultsForm(Dialogs& dialogs, runresults::Log log, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), log_(std::move(log)), path_(path)
{
    setObjectName(QStringLiteral("ResultsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Results - %1").arg(log_.fileName));
    resize(980, 760);

    auto* layout = new QVBoxLayout(this);
    auto* facts = new QFormLayout;
    auto value = [this, facts](const char* name, const QString& caption, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(caption, label);
        return label;
    };
    listValue = value("listValue", QStringLiteral("List:"), log_.list);
    participantValue = value("participantValue", QStringLiteral("Participant:"),
                             log_.participant.isEmpty() ? QStringLiteral("(none)") : log_.participant);
    QString start = log_.start.isEmpty() ? QStringLiteral("(unknown)") : startText(log_.start);
    if (log_.runs > 1)
        start += QStringLiteral(" (first of %1 runs)").arg(log_.runs);
    startValue = value("startValue", QStringLiteral("Start:"), start);
    shownValue = value("shownValue", QStringLiteral("Records shown:"), QString());
    notShownValue = value("notShownValue", QStringLiteral("Records not shown:"), QString());

    thresholdSpin = new QSpinBox(this);
    thresholdSpin->setObjectName(QStringLiteral("thresholdSpin"));
    thresholdSpin->setRange(0, 10000);
    thresholdSpin->setSingleStep(10);
    thresholdSpin->setSuffix(QStringLiteral(" ms"));
    thresholdSpin->setValue(runresults::kDefaultThresholdMs);
    anticipationsValue = new QLabel(this);
    anticipationsValue->setObjectName(QStringLiteral("anticipationsValue"));
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(thresholdSpin);
    threshold->addWidget(anticipationsValue, 1);
    facts->addRow(QStringLiteral("Possible anticipations under:"), threshold);
    layout->addLayout(facts);

    statsTable = new QTableWidget(0, 8, this);
    statsTable->setObjectName(QStringLiteral("statsTable"));
    statsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statsTable->verticalHeader()->hide();
    statsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    statsTable->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(statsTable, 1);
    auto* note = new QLabel(QString::fromUtf8(kTableNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    plot = new ResultsPlotView(this);
    layout->addWidget(plot, 2);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    savePngButton = button("savePngButton", QStringLiteral("Save Plot as &PNG..."));
    saveSvgButton = button("saveSvgButton", QStringLiteral("Save Plot as &SVG..."));
    saveCsvButton = button("saveCsvButton", QStringLiteral("Save &Table as CSV..."));
    buttons->addStretch(1);
    closeButton = button("closeButton", QStringLiteral("&Close"));
    layout->addLayout(buttons);
    statusText = new QLabel(this);
    statusText->setObjectName(QStringLiteral("statusText"));
    layout->addWidget(statusText);

    connect(savePngButton, &QPushButton::clicked, this, &TResultsForm::savePlotPng);
    connect(saveSvgButton, &QPushButton::clicked, this, &TResultsForm::savePlotSvg);
    connect(saveCsvButton, &QPushButton::clicked, this, &TResultsForm::saveTableCsv);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(thresholdSpin, &QSpinBox::valueChanged, this, &TResultsForm::recount);
    recount();
}

void TResultsForm::recount()
{
    results_ = runresults::summarize(log_, thresholdSpin->value());
    shownValue->setText(QString::number(results_.shown));
    notShownValue->setText(QString::number(results_.notShown));
    anticipationsValue->setText(results_.anticipations == 1 ? QStringLiteral("1 response")
                                                            : QStringLiteral("%1 responses").arg(results_.anticipations));

    statsTable->setHorizontalHeaderLabels({QStringLiteral("Label"), QStringLiteral("n"), QStringLiteral("Mean"),
                                           QStringLiteral("Median"), QStringLiteral("SD"), QStringLiteral("Min"),
                                           QStringLiteral("Max"),
                                           QStringLiteral("Under %1 ms").arg(results_.thresholdMs)});
    QList<runresults::Stats> rows = results_.labels;
    rows << results_.all;
    statsTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const runresults::Stats& s = rows[r];
        const auto whole = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); };
        const QStringList cells = {r + 1 == rows.size() ? QStringLiteral("All labels") : labelText(s.label),
                                   QString::number(s.n),
                                   runresults::shownNumber(s.mean),
                                   runresults::shownNumber(s.median),
                                   runresults::shownNumber(s.sd),
                                   whole(s.min),
                                   whole(s.max),
                                   QString::number(s.anticipations)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r + 1 == rows.size()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            statsTable->setItem(r, c, item);
        }
    }
    // The table takes no more room than its rows need; the plot gets the rest.
    int height = statsTable->horizontalHeader()->sizeHint().height() + 2 * statsTable->frameWidth();
    for (int r = 0; r < statsTable->rowCount(); ++r)
        height += statsTable->rowHeight(r);
    statsTable->setMaximumHeight(height);
    plot->setResults(results_);
}

bool TResultsForm::savePlotPng() { return saveAs(int(resultsexport::Kind::Png)); }
bool TResultsForm::savePlotSvg() { return saveAs(int(resultsexport::Kind::Svg)); }
bool TResultsForm::saveTableCsv() { return saveAs(int(resultsexport::Kind::Csv)); }

bool TResultsForm::saveAs(int kindNumber)
{
    const auto kind = resultsexport::Kind(kindNumber);
    const QString extension = resultsexport::extension(kind);
    Dialogs::FileRequest request;
    switch (kind) {
    case resultsexport::Kind::Png:
        request.title = QStringLiteral("Save Plot as PNG");
        request.filters = {QStringLiteral("PNG pictures (*.png)")};
        break;
    case resultsexport::Kind::Svg:
        request.title = QStringLiteral("Save Plot as SVG");
        request.filters = {QStringLiteral("SVG drawings (*.svg)")};
        break;
    case resultsexport::Kind::Csv:
        request.title = QStringLiteral("Save Table as CSV");
        request.filters = {QStringLiteral("CSV files (*.csv)")};
        break;
    }
    const QString base = QFileInfo(log_.fileName).completeBaseName();
    request.fileName = base + (kind == resultsexport::Kind::Csv ? QStringLiteral("_summary") : QStringLiteral("_plot")) + extension;
    request.mustExist = false;
    QString path = dialogs_.saveFile(this, request);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // The log stays as the run wrote it.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(path_).absoluteFilePath()
        || (QFileInfo::exists(path) && QFileInfo(path).canonicalFilePath() == QFileInfo(path_).canonicalFilePath())) {
        statusText->setText(QStringLiteral("%1 is the run log itself: choose another file.").arg(QFileInfo(path).fileName()));
        return false;
    }
    if (QFileInfo::exists(path)
        && !dialogs_.confirm(this, QStringLiteral("The file ") + path + QStringLiteral(" already exists. Do you want to overwrite it?")))
        return false;
    const QString title = QStringLiteral("Flickmarrow results: %1").arg(log_.fileName);
    const QString status = resultsexport::save(kind, path, results_, title);
    statusText->setText(status);
    return !status.startsWith(QLatin1String("Error"));
}
