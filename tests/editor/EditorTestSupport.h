#pragma once

#include "store/WordBase.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include <sqlite3.h>

#include <QStringList>
