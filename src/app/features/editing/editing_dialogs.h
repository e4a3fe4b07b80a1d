// The questions of the editing tools, replaceable by tests: the picture to put into the page's
// own content.
#pragma once

#include "app/shell/file_questions.h"

struct EditingDialogs : FileQuestions {};
