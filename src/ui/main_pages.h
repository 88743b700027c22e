#pragma once

// The four pages of the main window.
#include "ui/page_categories.h"
#include "ui/page_overview.h"
#include "ui/page_schedule.h"
#include "ui/page_transactions.h"
