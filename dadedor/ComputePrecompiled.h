#pragma once
// Precompiled header of the compute layers: standard and Qt Core headers only (no widgets, no GL).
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

#include <QtCore/QByteArray>
#include <QtCore/QString>
