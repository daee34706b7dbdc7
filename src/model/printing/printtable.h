// The image list as the printout sees it, and printing it as a ruled table.
#pragma once
#include <QString>

#include <array>
#include <functional>

class PrintCanvas;

// The image list as the printout sees it.
struct PrintedList {
    static constexpr int ColCount = 4;

    QString title;    // the list file's path; empty for a list never saved or opened
    int rowCount = 0; // grid rows, the empty trailing row included
    std::function<QString(int col, int row)> cell;
    std::array<int, ColCount> colWidths{}; // on-screen column widths
};

// Prints the list as a ruled table: the title line at the top of page 1,
// then grid rows 0 to rowCount - 2, one table row each with a frame around
// every cell, and page numbers at the foot once the table runs over a page.
// Columns are as wide as their widest text when that fits the page, and
// share the page in the proportions of the on-screen columns otherwise.
// Throws PrintError (or whatever the canvas throws); the caller aborts the job.
void PrintTable(PrintCanvas& canvas, const PrintedList& list);
