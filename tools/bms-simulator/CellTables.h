#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

// The cell tables of the console families: "bat" of the high-voltage
// consoles (the cells of the whole string, numbered through) and "bat N" of
// the low-voltage ones (the cells of module N). Values are made up and drift a
// little from one listing to the next; faults make one cell misbehave.
class CellTables
{
public:
    enum class Shape { HighVoltage, HighVoltageEarly, LowVoltage, LowVoltageLater };
    struct Fault
    {
        enum class Kind { Sink, Balance, State };
        Kind kind = Kind::Sink;
        int module = 0; // 0: the string of the high-voltage "bat"
        int cell = 0;
        int sinkMv = 5;            // per listing
        std::string state = "Low"; // the volt state shown
    };
    static constexpr int MaxCells = 480;

    // "sink:MODULE:CELL[:MV]", "balance:MODULE:CELL" or
    // "state:MODULE:CELL[:TEXT]"; an empty text when it was read, else why not.
    static std::string readFault(const std::string& text, Fault& fault);

    CellTables(int modules, unsigned seed);

    void setShape(Shape shape) { m_shape = shape; }
    // Cells a listing shows; 0 for the shape's own (60 in a string, 15 in a module).
    void setCells(int cells) { m_cells = cells; }
    void addFault(const Fault& fault) { m_faults.push_back(fault); }

    bool highVoltage() const { return m_shape == Shape::HighVoltage || m_shape == Shape::HighVoltageEarly; }
    // The body of the reply to "bat" with `argument` ("" or "3"), CR LF line
    // ends, rows of the low-voltage tables in CR CR LF.
    std::string table(const std::string& argument);

private:
    struct Cell
    {
        int voltMv;
        int tempMilliC;
        int sunkMv = 0;
    };
    std::vector<Cell>& cellsOf(int module);
    int cellCount() const;
    const Fault* fault(Fault::Kind kind, int module, int cell) const;
    // One step of the drift, then the faults: the values listed now.
    void drift(int module);
    int shownVolt(int module, int cell) const;
    // The module's charge in %, moving by a point at most between listings.
    int nextCharge(int module);
    std::string stringTable();
    std::string moduleTable(int module);

    int m_modules;
    Shape m_shape = Shape::HighVoltage;
    int m_cells = 0;
    std::mt19937 m_random;
    std::map<int, std::vector<Cell>> m_cellsByModule;
    std::map<int, int> m_chargeByModule;
    std::vector<Fault> m_faults;
};
