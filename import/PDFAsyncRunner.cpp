// The PDF worker's thread; it is part of the PDFFile module and needs the exam model.
#if __has_include("model/Exam.h")
#include "import/PDFFile.h"

#include "import/PDFProcessing.h"
#include "model/Exam.h"
#include "model/ExamTree.h"
#include "platform/MessageTarget.h"

#include <system_error>

TPDFAsyncRunner::TPDFAsyncRunner(IMessageTarget* windowHandle)
    : WindowHandle(windowHandle), PDFToHTMLPath(DefaultPDFToHTMLPath()) {}

// Execute reads our fields, which go before the base class waits for the thread.
TPDFAsyncRunner::~TPDFAsyncRunner() {
    WaitFor();
}

void TPDFAsyncRunner::Execute() {
    bool success = false;
    try {
        success = Run();
    } catch (...) {
        // Every failure ends as result 0; the controller closes the file.
        success = false;
    }
    if (WindowHandle)
        WindowHandle->Post(MessageId, success ? 1 : 0, 0);
}

bool TPDFAsyncRunner::Run() {
    std::error_code ec;
    // The controller kept the work folder only when it holds the text of this very source.
    if (!std::filesystem::exists(PlainTextFileName, ec)) {
        TPDFToHTMLWrapper wrapper;
        wrapper.ToolPath = PDFToHTMLPath;
        wrapper.OnProgress = OnProgress;
        if (!wrapper.Convert(PDFFileName, HTMLFileName))
            return false;
        TComplexPDFRawTextFormatter formatter(HTMLFileName);
        formatter.SaveToFile(PlainTextFileName);
        if (!std::filesystem::exists(PlainTextFileName, ec))
            return false;
    }
    Exam->LoadFromFile(PlainTextFileName);
    Exam->FillTree(*TreeView);
    return true;
}
#endif
