#pragma once
// A QTI 1.2 content package as Canvas imports it: imsmanifest.xml, one assessment file with
// every question, and the pictures as files under images/.
#include "model/PlatformExport.h"

#include <string>

// The zip file's bytes; adds to skipped the questions the package cannot hold (none today:
// every question the neutral form keeps fits).
std::string WriteQtiPackage(const TExportExam& exam, int& skipped);
