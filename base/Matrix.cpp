/*
 * Keeps matrices row by row in storage that several of them may share, and separates it when one
 * is about to change. Element (r, c) lies at r * columns + c. Code that changes values either
 * calls MakePrivate first or builds new storage and puts it in place of the old. Bad indexes,
 * sizes that do not fit and singular matrices throw matrix_error.
 */
#include "base/Matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace math {

// `values`, when given, must hold rows * columns numbers in row order; null gives a matrix of
// zeros.
matrix::matrix(size_t rows, size_t columns, const double* values) : m_storage(std::make_shared<Storage>())
{
    m_storage->rows = rows;
    m_storage->columns = columns;
    if (values)
        m_storage->values.assign(values, values + rows * columns);
    else
        m_storage->values.assign(rows * columns, 0.0);
}

// Must come before any write in place, or the change would show in every matrix that shares the
// storage.
void matrix::MakePrivate()
{
    if (m_storage.use_count() > 1)
        m_storage = std::make_shared<Storage>(*m_storage);
}

void matrix::CheckIndex(size_t row, size_t column) const
{
    if (row >= m_storage->rows || column >= m_storage->columns)
        throw matrix_error("Matrix index out of range!");
}

double& matrix::operator()(size_t row, size_t column)
{
    CheckIndex(row, column);
    // The caller may write through the returned reference, so even a mere read by this form
    // separates shared storage.
    MakePrivate();
    return m_storage->values[row * m_storage->columns + column];
}

double matrix::operator()(size_t row, size_t column) const
{
    CheckIndex(row, column);
    return m_storage->values[row * m_storage->columns + column];
}

void matrix::SetSize(size_t rows, size_t columns)
{
    if (rows == GetRows() && columns == GetColumns())
        return;
    // The part common to both sizes is kept and the rest is zero: 2x3 resized to 3x2 keeps the
    // left 2x2 and gets a zero third row.
    auto resized = std::make_shared<Storage>();
    resized->rows = rows;
    resized->columns = columns;
    resized->values.assign(rows * columns, 0.0);
    for (size_t r = 0; r < std::min(rows, GetRows()); ++r)
        for (size_t c = 0; c < std::min(columns, GetColumns()); ++c)
            resized->values[r * columns + c] = m_storage->values[r * GetColumns() + c];
    m_storage = std::move(resized);
}

void matrix::Zero()
{
    MakePrivate();
    std::fill(m_storage->values.begin(), m_storage->values.end(), 0.0);
}

void matrix::Identity()
{
    const size_t n = std::min(GetRows(), GetColumns());
    SetSize(n, n);
    // SetSize returns early when the size already fits and may leave the storage shared; Zero
    // makes it private, which the direct writes below depend on.
    Zero();
    for (size_t i = 0; i < n; ++i)
        m_storage->values[i * n + i] = 1.0;
}

matrix matrix::Transpose() const
{
    matrix t(GetColumns(), GetRows());
    for (size_t r = 0; r < GetRows(); ++r)
        for (size_t c = 0; c < GetColumns(); ++c)
            t.m_storage->values[c * GetRows() + r] = m_storage->values[r * GetColumns() + c];
    return t;
}

matrix& matrix::operator*=(const matrix& other)
{
    if (GetColumns() != other.GetRows())
        throw matrix_error("Inconsistent matrix sizes in multiplication!");
    const size_t rows = GetRows(), inner = GetColumns(), columns = other.GetColumns();
    // Each element needs a whole row and column of the old values, so the result is built apart;
    // this also lets a matrix be multiplied by itself.
    matrix product(rows, columns);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (size_t k = 0; k < inner; ++k)
                sum += m_storage->values[r * inner + k] * other.m_storage->values[k * columns + c];
            product.m_storage->values[r * columns + c] = sum;
        }
    m_storage = std::move(product.m_storage);
    return *this;
}

// Gauss-Jordan elimination: each step done on the copy is repeated on an identity, which ends up
// as the inverse. {0, 2; 4, 0} swaps its rows, divides them by 4 and 2, and gives {0, 0.25; 0.5,
// 0}. On success the matrix itself becomes the identity.
matrix matrix::Inv()
{
    if (GetRows() != GetColumns())
        throw matrix_error("Inversion of a non-square matrix");
    const size_t n = GetRows();
    // Reduce a copy so that a singular matrix is left as it was.
    std::vector<double> a = m_storage->values;
    matrix result(n, n);
    result.Identity();
    std::vector<double>& r = result.m_storage->values;
    auto swapRows = [n](std::vector<double>& v, size_t i, size_t j) {
        std::swap_ranges(v.begin() + i * n, v.begin() + (i + 1) * n, v.begin() + j * n);
    };

    for (size_t i = 0; i < n; ++i) {
        // The first row with the largest non-zero magnitude in column i.
        size_t pivotRow = n;
        double largest = 0.0;
        for (size_t k = i; k < n; ++k) {
            const double magnitude = std::fabs(a[k * n + i]);
            // The strict comparison keeps the first of equal rows, and a column of zeros leaves
            // pivotRow at n, which means singular.
            if (magnitude > largest) {
                largest = magnitude;
                pivotRow = k;
            }
        }
        if (pivotRow == n)
            throw matrix_error("Inversion of a singular matrix");
        if (pivotRow != i) {
            swapRows(a, i, pivotRow);
            swapRows(r, i, pivotRow);
        }
        // Copied first, because the loop turns this very element into 1; factor below is copied
        // for the same reason.
        const double pivot = a[i * n + i];
        for (size_t c = 0; c < n; ++c) {
            a[i * n + c] /= pivot;
            r[i * n + c] /= pivot;
        }
        for (size_t k = 0; k < n; ++k) {
            const double factor = a[k * n + i];
            if (k == i || factor == 0.0)
                continue;
            for (size_t c = 0; c < n; ++c) {
                a[k * n + c] -= factor * a[i * n + c];
                r[k * n + c] -= factor * r[i * n + c];
            }
        }
    }
    // Reached only after a pivot was found for every column, so a throw leaves the matrix
    // unchanged.
    Identity();
    return result;
}

// `left` is a copy, so the product replaces its storage and not that of the caller's matrix.
matrix operator*(matrix left, const matrix& right)
{
    left *= right;
    return left;
}

} // namespace math
