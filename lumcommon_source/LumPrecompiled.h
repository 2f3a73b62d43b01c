#pragma once
// Precompiled header of the framework: standard and Qt headers only, never project headers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QByteArray>
