#pragma once
// The three import formats of Moodle's question bank: Moodle XML (everything, pictures
// embedded), GIFT (text, choices, weights and feedback, no pictures) and Aiken (one line of
// question, its choices and the one right letter).
//
// Each writer returns the whole file and adds to skipped the questions its format cannot hold.
#include "model/PlatformExport.h"

#include <string>

std::string WriteMoodleXml(const TExportExam& exam, int& skipped);
std::string WriteGift(const TExportExam& exam, int& skipped);
std::string WriteAiken(const TExportExam& exam, int& skipped);

// Text with GIFT's special characters (~ = # { } : and backslash) escaped by a backslash.
std::string EscapeGift(std::string_view text);
