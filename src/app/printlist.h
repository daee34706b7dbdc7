// The "Print..." command: the list printed on the printer the user chooses.
#pragma once

class PrintCanvas;
class QPrinter;
class TMainForm;

// The "Print..." command on a given canvas: checks that the list has
// records, lets the user choose the printer for `printer` in the print
// dialog, and prints the list. A failure drops the begun job and shows
// "Error printing table!"; success leaves the status line alone.
void PrintList(TMainForm& form, QPrinter& printer, PrintCanvas& canvas);
