#pragma once

#include <QString>

// One entry of the list of budget files: where the file is and the name the user gave it.
class TBudgetFile
{
public:
    QString FFileName;
    QString FAlias;
};
