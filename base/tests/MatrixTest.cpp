/*
 * Checks the matrix class: index limits, products, resizing, inversion and the storage that copies
 * share. Matrices are built from nested rows, compared element by element, and errors are turned
 * into texts so that a test can compare the message. Two properties run through the tests:
 * inverting changes the matrix it is called on, and a write to one copy must not show in another.
 */
#include "base/Matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using math::matrix;
using math::matrix_error;
using Rows = std::vector<std::vector<double>>;

namespace {

// All rows must be as long as the first, which sets the column count; the elements are passed row
// by row.
matrix Make(const Rows& rows)
{
    std::vector<double> flat;
    for (const auto& row : rows)
        flat.insert(flat.end(), row.begin(), row.end());
    return matrix(rows.size(), rows.empty() ? 0 : rows[0].size(), flat.data());
}

// With the default tolerance of 0 the elements must match exactly. A size mismatch ends this
// helper, not the calling test.
void ExpectEqual(const matrix& m, const Rows& expected, double tolerance = 0.0)
{
    ASSERT_EQ(m.GetRows(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(m.GetColumns(), expected[r].size());
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_NEAR(m(r, c), expected[r][c], tolerance) << r << "," << c;
    }
}

// Catches matrix_error alone; an exception of another type passes through to the test.
template <typename F> std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (const matrix_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(Matrix, AccessOutsideTheSizeThrows)
{
    matrix m(3, 3);
    const matrix& constM = m;
    EXPECT_EQ(ErrorOf([&] { m(3, 0) = 1; }), "Matrix index out of range!");
    EXPECT_EQ(ErrorOf([&] { (void)constM(0, 3); }), "Matrix index out of range!");
    EXPECT_EQ(ErrorOf([&] { (void)m(2, 2); }), "no error");
    // Callers that catch the standard's logic errors see matrix errors too.
    EXPECT_THROW((void)constM(3, 3), std::logic_error);
}

TEST(Matrix, ProductTransposeAndSizes)
{
    const matrix a = Make({{1, 2, 3}, {4, 5, 6}});
    // The first row gives 1+4+9 = 14 with itself and 4+10+18 = 32 with the second.
    ExpectEqual(a * a.Transpose(), {{14, 32}, {32, 77}});
    ExpectEqual(a.Transpose(), {{1, 4}, {2, 5}, {3, 6}});
    EXPECT_EQ(ErrorOf([&] {
                  matrix b = a;
                  b *= a;
              }),
              "Inconsistent matrix sizes in multiplication!");

    matrix resized = a;
    // Elements keep their row and column: the third column goes and the new row is zero.
    resized.SetSize(3, 2);
    ExpectEqual(resized, {{1, 2}, {4, 5}, {0, 0}});
    ExpectEqual(a, {{1, 2, 3}, {4, 5, 6}}); // the shared original is untouched

    matrix unit = a;
    // Called on a 2 by 3 matrix, this also makes it square, 2 by 2.
    unit.Identity();
    ExpectEqual(unit, {{1, 0}, {0, 1}});
}

TEST(Matrix, InverseByGaussJordan)
{
    struct Case {
        Rows m, inverse;
    };
    const Case cases[] = {
        {{{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}}, // needs a row swap
        {{{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}},
        {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {{0.75, 0.5, 0.25}, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}}},
        {{{0, 0, 1}, {0, 2, 0}, {4, 0, 0}}, {{0, 0, 0.25}, {0, 0.5, 0}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        matrix m = Make(c.m);
        ExpectEqual(m.Inv(), c.inverse, 1e-12);
    }
}

TEST(Matrix, SingularAndNonSquareInversesThrowAndLeaveTheMatrix)
{
    matrix singular = Make({{1, 2}, {2, 4}});
    EXPECT_EQ(ErrorOf([&] { singular.Inv(); }), "Inversion of a singular matrix");
    // Inversion works on the matrix itself, so a failed one must be seen to leave the elements as
    // they were.
    ExpectEqual(singular, {{1, 2}, {2, 4}});

    matrix zero(3, 3);
    EXPECT_EQ(ErrorOf([&] { zero.Inv(); }), "Inversion of a singular matrix");

    matrix wide(2, 3);
    EXPECT_EQ(ErrorOf([&] { wide.Inv(); }), "Inversion of a non-square matrix");
}

TEST(Matrix, CopiesShareUntilOneIsWritten)
{
    matrix operand = Make({{4, 7}, {2, 6}});
    const matrix before = operand;
    EXPECT_TRUE(operand.IsShared());

    const matrix inverse = operand.Inv();
    // Inv returns the inverse and leaves the identity in its operand; the copy taken earlier keeps
    // the old elements.
    ExpectEqual(operand, {{1, 0}, {0, 1}});
    ExpectEqual(before, {{4, 7}, {2, 6}});
    ExpectEqual(inverse * before, {{1, 0}, {0, 1}}, 1e-12);

    matrix copy = before;
    // Writing through the call operator gives this copy storage of its own first.
    copy(0, 0) = 9;
    EXPECT_FALSE(copy.IsShared());
    EXPECT_EQ(before(0, 0), 4);

    matrix product = before;
    product *= inverse;
    EXPECT_EQ(before(0, 1), 7);
}
