#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

// A small matrix of doubles for the coordinate transforms and calibrations.
// Copies share their storage; the first write through a shared handle makes a
// private copy, so an operand is never changed behind another user's back.
namespace math {

class matrix_error : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class matrix {
public:
    // `values`, when given, holds rows * columns elements row by row; else all 0.
    matrix(size_t rows = 0, size_t columns = 0, const double* values = nullptr);
    // Copies share the storage; with no moves declared, a moved-from handle
    // stays a valid copy.
    matrix(const matrix&) = default;
    matrix& operator=(const matrix&) = default;

    size_t GetRows() const { return m_storage->rows; }
    size_t GetColumns() const { return m_storage->columns; }

    // Writable element; makes the storage private first.
    double& operator()(size_t row, size_t column);
    // Read-only element; leaves shared storage shared.
    double operator()(size_t row, size_t column) const;

    // Keeps the overlapping values; new elements are 0.
    void SetSize(size_t rows, size_t columns);
    void Zero();
    // Square with the smaller of the two sizes, ones on the diagonal.
    void Identity();
    matrix Transpose() const;

    matrix& operator*=(const matrix& other);
    // The inverse by Gauss-Jordan elimination with partial pivoting; this
    // matrix ends as the identity. On a throw it keeps its values.
    matrix Inv();

    // True while another handle shares this storage (for tests of sharing).
    bool IsShared() const { return m_storage.use_count() > 1; }

private:
    struct Storage {
        size_t rows = 0;
        size_t columns = 0;
        std::vector<double> values; // row by row
    };

    void MakePrivate();
    void CheckIndex(size_t row, size_t column) const;

    std::shared_ptr<Storage> m_storage;
};

matrix operator*(matrix left, const matrix& right);

} // namespace math
