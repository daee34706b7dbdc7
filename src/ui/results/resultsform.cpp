// The "Results" window: a run log's facts, times per label, plot and threshold; a merged table's runs.
#include "results/resultsform.h"

#include "common/allocator.h"
#include "common/dialogs.h"
#include "results/bidsevents.h"
#include "results/resultsexport.h"
#include "results/resultsplot.h"
#include "testrun/participant.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows the figures of a run log in a window and saves them to files. The form's constructor
// summarises the log once into results_, which the table model and the plot read in place instead
// of copying. A new threshold goes through recount, which works on results_ alone; a new
// participant makes chooseParticipant summarise log_ again between the model's reset calls, then
// recount and refit the table. The plot and table buttons meet in saveAs, which writes results_ as
// it stands, while the BIDS export is given the log's path.
const char* const kTableNote = "Times in milliseconds (reaction_ms) of the records shown and answered by a press; "
                               "a record shown again after Restart counts with its last presentation. "
                               "SD is the sample standard deviation (n \u2212 1). "
                               "Accuracy is of the responses the log judged (correct yes or no); "
                               "a timeout has no time.";

// Text that does not parse as an ISO time comes back unchanged, so an odd start entry is still
// shown. A valid time loses its milliseconds: a time part of 09:15:27.250 is shown as 09:15:27.
QString startText(const QString& iso)
{
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : iso;
}

QString labelText(const QString& label)
{
    return label.isEmpty() ? QStringLiteral("(no label)") : label;
}

// A missing value gives an empty cell, so that it cannot be read as a time of 0 ms.
QString whole(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : QString();
}

} // namespace

// The figures per label as the table shows them, made only for the rows on
// screen: a log of a hundred thousand labels costs no item per cell.
class ResultsStatsModel : public QAbstractTableModel {
public:
    // The model keeps a reference, so the results must outlive its use by a view. Assigning new
    // figures to the form's results_ leaves the reference valid, but needs the reset calls below
    // because the number of rows may change.
    ResultsStatsModel(const runresults::Results& results, QObject* parent)
        : QAbstractTableModel(parent), results_(results) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The extra row is the "All labels" total: three labels give four rows, with the total in
        // row 3. A valid parent has no rows, because the table is flat.
        return parent.isValid() ? 0 : int(results_.labels.size()) + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }

    // Looks each figure up when the view asks for it, so nothing here needs refreshing after a
    // recount except the view, which the change signals take care of.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // The total's row number equals the number of labels, one past the last valid index of
        // labels; this test keeps that row from indexing the list.
        const bool all = index.row() == results_.labels.size();
        switch (role) {
        case Qt::DisplayRole: {
            const runresults::Stats& s = all ? results_.all : results_.labels[index.row()];
            // The column numbers must agree with the names in headerData and with kColumns; the
            // default case stands for column 9, the timeouts.
            switch (index.column()) {
            case 0: return all ? QStringLiteral("All labels") : labelText(s.label);
            case 1: return QString::number(s.n);
            case 2: return runresults::shownNumber(s.mean);
            case 3: return runresults::shownNumber(s.median);
            case 4: return runresults::shownNumber(s.sd);
            case 5: return whole(s.min);
            case 6: return whole(s.max);
            // Column 7 is the only one that depends on the threshold. Its number is also written
            // out in headerData and thresholdChanged, so moving it means changing all three.
            case 7: return QString::number(s.anticipations);
            case 8: return runresults::shownPercent(s.accuracy());
            default: return QString::number(s.timeouts);
            }
        }
        case Qt::TextAlignmentRole:
            // Figures line up on the right; the label column returns no value and keeps the view's
            // own alignment.
            return index.column() > 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole:
            if (all) {
                // Only the weight is set here; family and size are still taken from the view's
                // font when the cell is drawn.
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row headers, other roles and sections out of range go to the base class, which also
        // guards the index into names below.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
            return QAbstractTableModel::headerData(section, orientation, role);
        // The null entry holds the place of column 7, whose title carries the current threshold;
        // the test on the next line keeps the null from being read as text.
        static const char* const names[] = {"Label", "n", "Mean", "Median", "SD", "Min", "Max", nullptr, "Accuracy", "Timeouts"};
        return section != 7 ? QString::fromLatin1(names[section]) : QStringLiteral("Under %1 ms").arg(results_.thresholdMs);
    }

    // Around a change of the results it shows.
    void resultsChanging() { beginResetModel(); }
    // Ends the reset begun by resultsChanging; the two must come as a pair. The view then asks for
    // the row count and the cells afresh, as another participant may have other labels.
    void resultsChanged() { endResetModel(); }

    // The threshold's column and header after a recount.
    void thresholdChanged()
    {
        // A recount keeps the rows, so a change signal for one column is enough and the view keeps
        // its selection and scroll position, which a reset would not promise. The total's row
        // means the last row number is at least 0.
        emit dataChanged(index(0, 7), index(rowCount() - 1, 7), {Qt::DisplayRole});
        emit headerDataChanged(Qt::Horizontal, 7, 7);
    }

private:
    // The times' figures, the threshold's count, then what was judged and
    // what timed out.
    static constexpr int kColumns = 10;
    const runresults::Results& results_;
};

ResultsPlotView::ResultsPlotView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plot"));
    setMinimumSize(640, 280);
    // Expanding both ways lets the plot take the height that the table, capped by fitTable, leaves
    // over.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps the pointer and only schedules a repaint, so the results are read later, in paintEvent.
// Whoever is about to replace or clear them passes null first.
void ResultsPlotView::setResults(const runresults::Results* results)
{
    results_ = results;
    update();
}

// With no results set, a default Results is painted, so the widget shows empty charts and no
// pointer is followed.
void ResultsPlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    resultsplot::paint(painter, QRectF(rect()), results_ ? *results_ : runresults::Results());
}

// The figures are worked out in the initialiser list, while the log still has its visits. The
// widgets follow from top to bottom, the signals are connected after them, and recount and
// fitTable come last because they need the model, the plot and the labels to exist.
TResultsForm::TResultsForm(Dialogs& dialogs, runresults::Log log, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), fileName_(log.fileName), path_(path),
      results_(runresults::summarize(log, runresults::kDefaultThresholdMs))
{
    // More than one run switches the captions to the plural, adds the runs table and the
    // participant choice, and keeps the log for later summaries.
    const bool several = log.runs.size() > 1;
    // The figures hold what a single run's window shows: its lines go now.
    if (several)
        log_ = log;
    // This has to follow the copy into log_, which would otherwise lose the lines
    // chooseParticipant summarises. The runs stay in the local log and supply the facts below.
    log.visits = {};
    setObjectName(QStringLiteral("ResultsForm"));
    // Closing destroys the form, so it must be created with new, and pointers to it are no longer
    // valid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Results - %1").arg(fileName_));
    resize(980, 760);

    auto* layout = new QVBoxLayout(this);
    auto* facts = new QFormLayout;
    // Adds one caption and value row and returns the label. The two record counts start empty and
    // get their text from recount.
    auto value = [this, facts](const char* name, const QString& caption, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addRow(caption, label);
        return label;
    };
    // Only the displayed text is replaced; the empty code itself is still what the participant
    // choice stores and compares.
    const auto participantText = [](const QString& code) { return code.isEmpty() ? QStringLiteral("(none)") : code; };
    QStringList participants;
    for (const QString& code : log.participants())
        participants << participantText(code);
    listValue = value("listValue", several ? QStringLiteral("Lists:") : QStringLiteral("List:"),
                      several ? log.lists().join(QStringLiteral(", ")) : log.list);
    participantValue = value("participantValue", several ? QStringLiteral("Participants:") : QStringLiteral("Participant:"),
                             several ? participants.join(QStringLiteral(", ")) : participantText(log.participant));
    QString start = log.start.isEmpty() ? QStringLiteral("(unknown)") : startText(log.start);
    if (log.runs.size() > 1)
        start += QStringLiteral(" (first of %1 runs)").arg(log.runs.size());
    startValue = value("startValue", QStringLiteral("Start:"), start);
    shownValue = value("shownValue", QStringLiteral("Records shown:"), QString());
    notShownValue = value("notShownValue", QStringLiteral("Records not shown:"), QString());

    thresholdSpin = new QSpinBox(this);
    thresholdSpin->setObjectName(QStringLiteral("thresholdSpin"));
    thresholdSpin->setRange(0, 10000);
    thresholdSpin->setSingleStep(10);
    thresholdSpin->setSuffix(QStringLiteral(" ms"));
    // Set before valueChanged is connected, so it cannot start a recount while the model and the
    // plot do not exist yet. It matches the threshold the figures were summarised with.
    thresholdSpin->setValue(runresults::kDefaultThresholdMs);
    anticipationsValue = new QLabel(this);
    anticipationsValue->setObjectName(QStringLiteral("anticipationsValue"));
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(thresholdSpin);
    threshold->addWidget(anticipationsValue, 1);
    facts->addRow(QStringLiteral("Possible anticipations under:"), threshold);
    if (several) {
        runsTable = new QTableWidget(int(log.runs.size()), 7, this);
        runsTable->setObjectName(QStringLiteral("runsTable"));
        runsTable->setHorizontalHeaderLabels({QStringLiteral("Run"), QStringLiteral("Start"), QStringLiteral("List"),
                                              QStringLiteral("Participant"), QStringLiteral("Computer"),
                                              QStringLiteral("Shown"), QStringLiteral("Responses")});
        // Both lists start at zero and are filled in one pass over the points, each point adding 0
        // or 1 to its run. At this stage results_ covers all participants, so the counts are those
        // of the whole table and stay so when one participant is chosen later.
        QList<int> shown(log.runs.size()), responses(log.runs.size());
        for (const runresults::Point& p : results_.points) {
            shown[p.run] += p.shown;
            responses[p.run] += p.ms.has_value();
        }
        for (int r = 0; r < runsTable->rowCount(); ++r) {
            const runresults::Run& run = log.runs[r];
            // Runs are counted from 1 here, as in the plot's "run" captions, while the index into
            // the lists starts at 0.
            const QStringList cells = {QString::number(r + 1),
                                       run.start.isEmpty() ? QStringLiteral("(unknown)") : startText(run.start),
                                       run.list,
                                       participantText(run.participant),
                                       run.host,
                                       QString::number(shown[r]),
                                       QString::number(responses[r])};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                // The run number and the two counts, columns 0, 5 and 6, are figures and go to the
                // right.
                if (c == 0 || c >= 5)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The table takes ownership of the item.
                runsTable->setItem(r, c, item);
            }
        }
        runsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        runsTable->verticalHeader()->hide();
        runsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Up to six runs in sight; more scroll.
        const int rowHeight = runsTable->rowCount() > 0 ? runsTable->rowHeight(0) : 0;
        // With rows of 30 pixels, a header of 28 and a frame of 1, nine runs give 6 * 30 + 28 + 2
        // = 210 pixels. The first row's height stands for all of them.
        runsTable->setMaximumHeight(std::min(runsTable->rowCount(), 6) * rowHeight
                                    + runsTable->horizontalHeader()->sizeHint().height() + 2 * runsTable->frameWidth());
        facts->addRow(QStringLiteral("Runs:"), runsTable);

        participantChoice = new QComboBox(this);
        participantChoice->setObjectName(QStringLiteral("participantChoice"));
        // This entry has no item data. chooseParticipant takes the invalid variant it gets back to
        // mean all participants.
        participantChoice->addItem(QStringLiteral("All participants (%1 runs)").arg(log.runs.size()));
        for (const QString& code : log.participants()) {
            qsizetype runs = 0;
            for (const runresults::Run& run : std::as_const(log.runs))
                runs += run.participant == code;
            // The code goes in as item data even when it is empty: an empty string is still a
            // valid variant, which sets "no code" apart from the first entry's "all".
            participantChoice->addItem(runs == 1 ? QStringLiteral("%1 (1 run)").arg(participantText(code))
                                                 : QStringLiteral("%1 (%2 runs)").arg(participantText(code)).arg(runs),
                                       code);
        }
        participantChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* choice = new QHBoxLayout;
        choice->addWidget(participantChoice);
        choice->addStretch(1);
        facts->addRow(QStringLiteral("Figures for:"), choice);
        // The runs take room of their own, not the table's or the plot's.
        const int room = screen() ? screen()->availableGeometry().height() - 80 : height();
        // Grows the window by what was added, up to the screen's free height less 80, and does not
        // shrink it. With 1080 pixels free, 760 + 210 + 25 + 2 * 6 = 1007 is cut to 1000; with 800
        // free the limit of 720 is below the present height, so it stays at 760. Without a screen
        // the height does not change.
        resize(width(), std::max(height(), std::min(room, height() + runsTable->maximumHeight()
                                                              + participantChoice->sizeHint().height()
                                                              + 2 * facts->verticalSpacing())));
    }
    layout->addLayout(facts);
    // Lines of the log that were not whole, said where the figures begin.
    if (const QString skipped = logreader::skippedText(log.skipped); !skipped.isEmpty()) {
        auto* skippedText = new QLabel(skipped + QLatin1Char('.'), this);
        skippedText->setObjectName(QStringLiteral("skippedText"));
        skippedText->setWordWrap(true);
        layout->addWidget(skippedText);
    }

    statsTable = new QTableView(this);
    statsTable->setObjectName(QStringLiteral("statsTable"));
    // The view does not own its model; the form does, as its parent. The model refers to the
    // member results_, not to a copy.
    statsModel_ = new ResultsStatsModel(results_, this);
    statsTable->setModel(statsModel_);
    statsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statsTable->verticalHeader()->hide();
    statsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    statsTable->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(statsTable, 1);
    // The note contains a minus sign outside Latin-1, so it has to be read as UTF-8.
    auto* note = new QLabel(QString::fromUtf8(kTableNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    plot = new ResultsPlotView(this);
    layout->addWidget(plot, 2);

    auto* buttons = new QHBoxLayout;
    // Buttons stand from left to right in the order of the calls.
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    savePngButton = button("savePngButton", QStringLiteral("Save Plot as &PNG..."));
    saveSvgButton = button("saveSvgButton", QStringLiteral("Save Plot as &SVG..."));
    saveCsvButton = button("saveCsvButton", QStringLiteral("Save &Table as CSV..."));
    bidsButton = button("bidsButton", QStringLiteral("Export &BIDS Events..."));
    // The stretch between the export buttons and the next one pushes Close to the right edge.
    buttons->addStretch(1);
    closeButton = button("closeButton", QStringLiteral("&Close"));
    layout->addLayout(buttons);
    statusText = new QLabel(this);
    statusText->setObjectName(QStringLiteral("statusText"));
    layout->addWidget(statusText);

    // A signal drops what its slot returns, so after a click the outcome reaches the user through
    // statusText alone.
    connect(savePngButton, &QPushButton::clicked, this, &TResultsForm::savePlotPng);
    connect(saveSvgButton, &QPushButton::clicked, this, &TResultsForm::savePlotSvg);
    connect(saveCsvButton, &QPushButton::clicked, this, &TResultsForm::saveTableCsv);
    connect(bidsButton, &QPushButton::clicked, this, &TResultsForm::exportBidsEvents);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes the window, as it does the display check; the
    // window's own shortcut, so it works wherever its focus is.
    auto* closeOnEsc = new QAction(this);
    closeOnEsc->setShortcut(QKeySequence(Qt::Key_Escape));
    closeOnEsc->setShortcutContext(Qt::WindowShortcut);
    addAction(closeOnEsc);
    connect(closeOnEsc, &QAction::triggered, this, &QWidget::close);
    connect(thresholdSpin, &QSpinBox::valueChanged, this, &TResultsForm::recount);
    // The choice exists only for a table of several runs; for a single run the pointer is null and
    // chooseParticipant is not reachable.
    if (participantChoice)
        connect(participantChoice, &QComboBox::currentIndexChanged, this, &TResultsForm::chooseParticipant);
    // Fills the count labels for the first time and hands the plot its results.
    recount();
    fitTable();
}

// Needed whenever the number of rows may have changed: at the start and after another participant
// is chosen. A new threshold leaves the rows alone, so recount does not call it.
void TResultsForm::fitTable()
{
    // The table takes no more room than its rows need; the plot gets the rest.
    const int rows = statsModel_->rowCount();
    const int rowHeight = rows > 0 ? statsTable->rowHeight(0) : 0;
    // The product is made in 64 bits and capped, as a widget's height has an upper limit. Four
    // rows of 30 pixels with a header of 28 and a frame of 1 give 150; 100001 such rows would need
    // 3000030 and are held at 1048576 plus header and frame.
    statsTable->setMaximumHeight(int(std::min<qint64>(qint64(rows) * rowHeight, 1 << 20)) + statsTable->horizontalHeader()->sizeHint().height()
                                 + 2 * statsTable->frameWidth());
}

// The plot lets go of the results and the model enters its reset before results_ is replaced; then
// the model is released, and recount gives the plot its pointer back. Connected only when there
// are several runs, so log_ still holds its lines.
void TResultsForm::chooseParticipant(int index)
{
    const QVariant code = participantChoice->itemData(index);
    // An empty chosen_ can mean all participants or those without a code. Code that must tell them
    // apart looks at the variant, as below, or at the current index, as saveAs does.
    chosen_ = code.isValid() ? code.toString() : QString();
    plot->setResults(nullptr);
    statsModel_->resultsChanging();
    // No value asks for all participants, an empty string for the runs without a code. The
    // threshold in the spin box is kept across the change.
    results_ = runresults::summarize(log_, thresholdSpin->value(),
                                     code.isValid() ? std::optional<QString>(chosen_) : std::nullopt);
    statsModel_->resultsChanged();
    recount();
    fitTable();
}

// The child widgets are destroyed after this body and after the members, so the view and the plot
// are detached from results_ first.
TResultsForm::~TResultsForm()
{
    statsTable->setModel(nullptr);
    plot->setResults(nullptr);
    // Emptied here and not left to the members' own destruction, which comes after the body and so
    // too late for releaseFreeMemory to give the memory back.
    results_ = runresults::Results();
    log_ = runresults::Log();
    allocator::releaseFreeMemory();
}

// Brings results_ to the spin box's threshold and then refreshes whatever shows it. The count must
// be updated first, as the labels, the model and the plot read it from results_.
void TResultsForm::recount()
{
    runresults::setThreshold(results_, thresholdSpin->value());
    shownValue->setText(QString::number(results_.shown));
    notShownValue->setText(QString::number(results_.notShown));
    anticipationsValue->setText(results_.anticipations == 1 ? QStringLiteral("1 response")
                                                            : QStringLiteral("%1 responses").arg(results_.anticipations));
    statsModel_->thresholdChanged();
    // The pointer is usually the same as before; the call is still needed for the repaint, and
    // after chooseParticipant it ends the plot's detachment.
    plot->setResults(&results_);
}

// The kind travels as an int because the class declaration knows no type of resultsexport; saveAs
// turns it back.
bool TResultsForm::savePlotPng() { return saveAs(int(resultsexport::Kind::Png)); }
bool TResultsForm::savePlotSvg() { return saveAs(int(resultsexport::Kind::Svg)); }
bool TResultsForm::saveTableCsv() { return saveAs(int(resultsexport::Kind::Csv)); }

// Cancelling either folder dialog or refusing the overwrite returns before anything is written and
// leaves the status line as it was.
bool TResultsForm::exportBidsEvents()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Export BIDS Events: Output Folder");
    request.directory = QFileInfo(path_).absolutePath();
    request.folder = true;
    const QStringList output = dialogs_.openFiles(this, request);
    if (output.isEmpty())
        return false;
    request.title = QStringLiteral("Export BIDS Events: Stimuli Folder");
    // The second dialog reuses the request, still asking for a folder, and opens at the output
    // folder just chosen.
    request.directory = output.first();
    const QStringList stimuli = dialogs_.openFiles(this, request);
    if (stimuli.isEmpty())
        return false;
    const QString tsv = QDir(output.first()).filePath(bidsevents::baseName(path_) + QStringLiteral("_events.tsv"));
    if (QFileInfo::exists(tsv)
        && !dialogs_.confirm(this, QStringLiteral("The file ") + tsv + QStringLiteral(" already exists. Do you want to overwrite it?")))
        return false;
    // Only the log's path and the folders are passed, so neither the threshold nor the chosen
    // participant affects this export.
    const bidsevents::Exported exported = bidsevents::exportLogs({path_}, output.first(), stimuli.first());
    statusText->setText(exported.text);
    return exported.ok();
}

// Proposes a name, asks for the file, completes the extension, refuses the log itself, confirms an
// overwrite and then writes. The checks come after the extension is added so that they test the
// path really written.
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
    // One participant's figures are named for the code.
    const bool one = participantChoice && participantChoice->currentIndex() > 0;
    // Only the last suffix is cut from the log's name: a.b.tsv gives a.b. Runs without a code get
    // "none" in the name, so their file is not named like the one for all participants.
    const QString base = QFileInfo(fileName_).completeBaseName()
                         + (one ? QLatin1Char('_') + participant::fileNamePart(chosen_.isEmpty() ? QStringLiteral("none") : chosen_)
                                : QString());
    request.fileName = base + (kind == resultsexport::Kind::Csv ? QStringLiteral("_summary") : QStringLiteral("_plot")) + extension;
    // The user may type the name of a file that does not exist yet.
    request.mustExist = false;
    QString path = dialogs_.saveFile(this, request);
    if (path.isEmpty())
        return false;
    // Case is ignored, so a name that already ends in the extension in capitals does not get a
    // second one.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // The log stays as the run wrote it.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(path_).absoluteFilePath()
        || (QFileInfo::exists(path) && QFileInfo(path).canonicalFilePath() == QFileInfo(path_).canonicalFilePath())) {
        // Comparing absolute paths finds the log under its plain name; canonical paths also find
        // it through a symbolic link. A missing file has an empty canonical path, which is why
        // existence is tested before that comparison.
        statusText->setText(QStringLiteral("%1 is the run log itself: choose another file.").arg(QFileInfo(path).fileName()));
        return false;
    }
    if (QFileInfo::exists(path)
        && !dialogs_.confirm(this, QStringLiteral("The file ") + path + QStringLiteral(" already exists. Do you want to overwrite it?")))
        return false;
    QString title = QStringLiteral("Flickmarrow results: %1").arg(fileName_);
    if (one)
        title += QStringLiteral(", participant %1").arg(chosen_.isEmpty() ? QStringLiteral("(none)") : chosen_);
    // Writes the figures as they are now, so the threshold and participant on screen are those in
    // the file.
    const QString status = resultsexport::save(kind, path, results_, title);
    statusText->setText(status);
    // Success is read from the message: a failure must begin with "Error", and changing that
    // wording in resultsexport would make failures count as saved.
    return !status.startsWith(QLatin1String("Error"));
}
