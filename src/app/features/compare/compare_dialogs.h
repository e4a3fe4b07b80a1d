// The questions of the comparison, replaceable by tests: the file to compare with and its
// password.
#pragma once

#include "app/shell/file_questions.h"

struct CompareDialogs : FileQuestions {};
