/*
 * Provides small float vectors that are passed and returned by value, with componentwise
 * arithmetic and, for three components, products and length. Comparisons are exact, with no
 * tolerance, so results of different calculations may compare unequal, and a vector holding a NaN
 * is not equal even to itself.
 */
#pragma once
// Plain float vectors shared by the framework and the model code.
#include <cmath>

struct LumVector2
{
    float x = 0.0f, y = 0.0f;

    friend LumVector2 operator+(LumVector2 a, LumVector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend LumVector2 operator-(LumVector2 a, LumVector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend LumVector2 operator*(LumVector2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(LumVector2 a, LumVector2 b) { return a.x == b.x && a.y == b.y; }
};

struct LumVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // Gives the address of x for interfaces that take three floats in a row, so x, y and z must
    // stay adjacent and in this order.
    float* Data() { return &x; }
    const float* Data() const { return &x; }
    // The index must be 0, 1 or 2 for x, y, z; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    LumVector3& operator+=(LumVector3 b) { x += b.x; y += b.y; z += b.z; return *this; }
    LumVector3& operator-=(LumVector3 b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    LumVector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    friend LumVector3 operator+(LumVector3 a, LumVector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend LumVector3 operator-(LumVector3 a, LumVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend LumVector3 operator-(LumVector3 a) { return {-a.x, -a.y, -a.z}; }
    friend LumVector3 operator*(LumVector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend LumVector3 operator*(float s, LumVector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(LumVector3 a, LumVector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend bool operator!=(LumVector3 a, LumVector3 b) { return !(a == b); }

    float Dot(LumVector3 b) const { return x * b.x + y * b.y + z * b.z; }
    // The order of operands sets the sign: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping
    // them gives (0, 0, -1).
    LumVector3 Cross(LumVector3 b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    float Length() const { return std::sqrt(Dot(*this)); }
    // Unit vector; the zero vector stays zero.
    LumVector3 Normalized() const
    {
        // The test against zero avoids a division by zero. It also sends a NaN length to the zero
        // vector, as well as a vector so short that its squared components underflow to zero.
        const float len = Length();
        return len > 0.0f ? *this * (1.0f / len) : LumVector3{};
    }
};

struct LumVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
