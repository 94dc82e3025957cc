#pragma once
// A file-dialog runner for tests: it answers as a person would (a file and the filter
// chosen, or a cancel when it has no answer) and keeps every request it was given.
#include <string>
#include <vector>

#include "platform/forms/FileDialogs.h"

class TAnsweringRunner : public TFileDialogRunner {
 public:
  bool Run(TFileDialogRequest& r) override {
    Asked.push_back(r);
    if (Answer.empty()) return false;
    r.FileName = Answer;
    r.FilterIndex = Index;
    return true;
  }
  std::vector<TFileDialogRequest> Asked;
  std::string Answer;  // empty: cancel
  int Index = 1;
};
