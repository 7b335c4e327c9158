/*
 * Implements CGraph on top of a CGraphState: property setters first append a line of text to the
 * call list and then store the value, while getters read the state and leave no trace in the list.
 * Requests to rebuild, draw, export or undo a zoom touch no state and only leave their line. A
 * test can therefore check the final values through the getters and the order of the calls through
 * the list. Clear starts a new list without forgetting the values.
 */
#pragma once

#include "displays/graph/Graph.h"
#include "displays/graph/GraphState.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace displays::testkit {

// A graph that draws nothing: it keeps what it was given as the real one
// does, and records every call in order, so that a test reads a chart's
// set-up as a list ("int 2115 3", "text 2105 Ready...", "reinit").
class CRecordingGraph final : public CGraph {
public:
    explicit CRecordingGraph(int controlId = 300) : m_controlId(controlId) {}

    void SetInt(int property, int32_t value) override
    {
        Log("int " + std::to_string(property) + " " + std::to_string(value));
        state.SetInt(property, value);
    }
    int32_t GetInt(int property) const override { return state.GetInt(property); }
    void SetDouble(int property, double value) override
    {
        Log("double " + std::to_string(property) + " " + Number(value));
        state.SetDouble(property, value);
    }
    double GetDouble(int property) const override { return state.GetDouble(property); }
    void SetText(int property, const std::string& text) override
    {
        Log("text " + std::to_string(property) + " " + text);
        state.SetText(property, text);
    }
    std::string GetText(int property) const override { return state.GetText(property); }
    void SetArray(int property, const std::vector<double>& values) override
    {
        // One line for the whole array, for example "array 7 0.5 1" for property 7; an empty array
        // gives just "array 7" with no trailing blank.
        std::string line = "array " + std::to_string(property);
        for (double v : values)
            line += " " + Number(v);
        Log(line);
        state.SetArray(property, values);
    }
    std::vector<double> GetArray(int property) const override { return state.GetArray(property); }
    void SetElement(int property, int index, double value) override
    {
        // Shares its prefix with SetElementText, so the number 5 and the text "5" at the same
        // index give identical lines.
        Log("element " + std::to_string(property) + "[" + std::to_string(index) + "] " + Number(value));
        state.SetElement(property, index, value);
    }
    void SetElementText(int property, int index, const std::string& text) override
    {
        Log("element " + std::to_string(property) + "[" + std::to_string(index) + "] " + text);
        state.SetElementText(property, index, text);
    }
    // Cells are many; they are kept, and counted rather than logged.
    void SetCell(int property, int subset, int point, double value) override
    {
        // Counts writes and not distinct cells: writing one cell twice adds 2.
        ++cellWrites;
        state.SetCell(property, subset, point, value);
    }
    double GetCell(int property, int subset, int point) const override
    {
        return state.GetCell(property, subset, point);
    }

    // Leaves the state alone, so values set before a reinitialise can still be read back
    // afterwards.
    void Reinitialize() override { Log("reinit"); }
    void Rebuild() override { Log("rebuild"); }
    void DrawPoints(int first, int count) override
    {
        Log("draw " + std::to_string(first) + " " + std::to_string(count));
    }
    bool Customize() override
    {
        Log("customize");
        // The test chooses the answer through customizeAnswer, to play a user who accepts or
        // cancels.
        return customizeAnswer;
    }
    bool Export() override
    {
        Log("export");
        return true;
    }
    void UndoZoom() override { Log("undo zoom"); }

    QWidget* Widget() override
    {
        // Created on first request, because a QWidget needs a running QApplication and a test that
        // never asks for the widget can then do without one. The graph keeps ownership: if the
        // widget is given a parent, the graph must go first, since a parent deletes its children
        // too.
        if (!m_widget)
            m_widget = std::make_unique<QWidget>();
        return m_widget.get();
    }
    int GetControlId() const override { return m_controlId; }

    // The calls since the last Clear.
    std::vector<std::string> calls;
    CGraphState state;
    size_t cellWrites = 0;
    bool customizeAnswer = true;

    // Empties the list and the cell count but keeps state, widget and customizeAnswer. Called
    // after a chart's set-up, it makes the next call entry 0.
    void Clear()
    {
        calls.clear();
        cellWrites = 0;
    }
    // Whether `line` was called, and where; -1 when not.
    long IndexOf(const std::string& line) const
    {
        // Compares whole lines and returns the first match. Since -1 is smaller than any position,
        // check that both lines are present before comparing two results for order.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == line)
                return static_cast<long>(i);
        return -1;
    }

private:
    void Log(std::string line) { calls.push_back(std::move(line)); }
    static std::string Number(double v)
    {
        char text[32];
        // Ten significant digits without trailing zeros: 0.5 gives "0.5", 100.0 gives "100", and
        // 0.1 + 0.2 gives "0.3", so rounding noise does not reach the expected lines. The longest
        // result, such as "-1.234567891e-308", has 17 characters and fits the buffer.
        std::snprintf(text, sizeof text, "%.10g", v);
        return text;
    }

    const int m_controlId;
    std::unique_ptr<QWidget> m_widget;
};

} // namespace displays::testkit
