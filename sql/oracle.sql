-- Times are the local time of the site that read them; UTC_OFFSET (minutes
-- east of UTC) beside them gives the true time: CREATED less the offset.
CREATE TABLE VAVAVURIR (
    VAVAVURIR_ID NUMBER GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    CREATED      DATE,
    UNIT         VARCHAR2(41 CHAR),
    VOLT         VARCHAR2(41 CHAR),
    VOLT_STATE   VARCHAR2(41 CHAR),
    TEMP_STATE   VARCHAR2(41 CHAR),
    COULOMB      VARCHAR2(41 CHAR),
    COULOMB_WH   VARCHAR2(41 CHAR),
    STACK        VARCHAR2(41 CHAR),
    UTC_OFFSET   NUMBER(5)
);
-- Each index begins with the stack, so one stack's rows are read without the
-- others'. One per sortable column, ending in the identifier: the grid reads a
-- page at a time in (column, identifier) order and the filter lists walk them.
CREATE INDEX VAVAVURIR_STACK_ID_IX ON VAVAVURIR (STACK, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_CREATED_IX ON VAVAVURIR (STACK, CREATED, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_UNIT_IX ON VAVAVURIR (STACK, UNIT, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_VOLT_IX ON VAVAVURIR (STACK, VOLT, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_VOLT_STATE_IX ON VAVAVURIR (STACK, VOLT_STATE, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_TEMP_STATE_IX ON VAVAVURIR (STACK, TEMP_STATE, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_COULOMB_IX ON VAVAVURIR (STACK, COULOMB, VAVAVURIR_ID);
CREATE INDEX VAVAVURIR_STACK_COULOMB_WH_IX ON VAVAVURIR (STACK, COULOMB_WH, VAVAVURIR_ID);
-- The history chart seeks each unit's readings by time.
CREATE INDEX VAVAVURIR_STACK_UNIT_CREATED_IX ON VAVAVURIR (STACK, UNIT, CREATED);
-- Every cell of every cell table read, one row per cell and reading.
CREATE TABLE VAVAVURIR_CELLS (
    CREATED           TIMESTAMP(3),
    MODULE            NUMBER(5),
    CELL              NUMBER(5),
    VOLTAGE_MV        NUMBER(6),
    CURRENT_MA        NUMBER(9),
    TEMPERATURE_MC    NUMBER(7),
    VOLTAGE_STATE     VARCHAR2(41 CHAR),
    TEMPERATURE_STATE VARCHAR2(41 CHAR),
    CHARGE_PERCENT    NUMBER(5),
    BALANCING         NUMBER(1),
    STACK             VARCHAR2(41 CHAR),
    UTC_OFFSET        NUMBER(5)
);
-- Both cell histories (one cell over time; a module's cells at each time) and
-- the check for rows already stored walk this one index without the table.
CREATE INDEX VAVAVURIR_CELLS_STACK_CELL_IX ON VAVAVURIR_CELLS (STACK, MODULE, CELL, CREATED, VOLTAGE_MV);
-- Old readings are pruned by their time.
CREATE INDEX VAVAVURIR_CELLS_STACK_CREATED_IX ON VAVAVURIR_CELLS (STACK, CREATED);
-- Alarms from when they were raised until they cleared.
CREATE TABLE VAVAVURIR_ALARMS (
    ALARM_ID    NUMBER GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    RAISED      TIMESTAMP(3),
    CLEARED     TIMESTAMP(3),
    KIND        VARCHAR2(41 CHAR),
    MODULE      VARCHAR2(41 CHAR),
    CELL        VARCHAR2(41 CHAR),
    SUBJECT     VARCHAR2(41 CHAR),
    WHAT        VARCHAR2(200 CHAR),
    ALARM_VALUE VARCHAR2(200 CHAR),
    ALARM_KEY   VARCHAR2(400 CHAR),
    STACK       VARCHAR2(41 CHAR),
    RAISED_UTC_OFFSET  NUMBER(5),
    CLEARED_UTC_OFFSET NUMBER(5)
);
-- An alarm is found again, to be cleared, by its condition and when it was raised.
CREATE INDEX VAVAVURIR_ALARMS_STACK_KEY_IX ON VAVAVURIR_ALARMS (STACK, ALARM_KEY, RAISED);
CREATE INDEX VAVAVURIR_ALARMS_STACK_RAISED_IX ON VAVAVURIR_ALARMS (STACK, RAISED, ALARM_ID);
-- The health listings read: one row per listing and module, "stat N" (a
-- module's cycles, health and protection trips), "soh N" (its cell with the
-- highest health count) and "pwrsys" (the system's health, module 0).
CREATE TABLE VAVAVURIR_HEALTH (
    CREATED            TIMESTAMP(3),
    LISTING            VARCHAR2(41 CHAR),
    MODULE             NUMBER(5),
    CHARGE_CYCLES      NUMBER(9),
    DISCHARGE_CYCLES   NUMBER(9),
    CYCLES             NUMBER(9),
    HEALTH_PERCENT     NUMBER(6,2),
    CHARGE_PERCENT     NUMBER(6,2),
    WORST_CELL         NUMBER(5),
    WORST_CELL_COUNT   NUMBER(9),
    SHORT_CIRCUITS     NUMBER(9),
    OVERCURRENTS       NUMBER(9),
    CELL_OVERVOLTAGES  NUMBER(9),
    CELL_UNDERVOLTAGES NUMBER(9),
    TEMPERATURE_TRIPS  NUMBER(9),
    SHUTDOWNS          NUMBER(9),
    STACK              VARCHAR2(41 CHAR),
    UTC_OFFSET         NUMBER(5)
);
-- The history of a module's listing, and the check for rows already stored.
CREATE INDEX VAVAVURIR_HEALTH_STACK_MODULE_IX ON VAVAVURIR_HEALTH (STACK, LISTING, MODULE, CREATED);
-- Old rows are pruned by their time.
CREATE INDEX VAVAVURIR_HEALTH_STACK_CREATED_IX ON VAVAVURIR_HEALTH (STACK, CREATED);
-- The readings with numbers and units, for tools that chart or sum them
-- (Grafana, a spreadsheet, a script): the unit's number, volts and percent,
-- NULL where the console wrote no number; CREATED_UTC is the true time.
CREATE OR REPLACE VIEW VAVAVURIR_READINGS AS
SELECT VAVAVURIR_ID, STACK, CREATED, UTC_OFFSET,
       CREATED - UTC_OFFSET / 1440 AS CREATED_UTC,
       CASE WHEN REGEXP_LIKE(TRIM(UNIT), '^[0-9]+$') THEN TO_NUMBER(TRIM(UNIT)) END AS UNIT,
       CASE WHEN REGEXP_LIKE(TRIM(VOLT), '^[0-9]+$') THEN TO_NUMBER(TRIM(VOLT)) / 1000 END AS VOLTS,
       VOLT_STATE, TEMP_STATE,
       CASE WHEN REGEXP_LIKE(TRIM(COULOMB), '^[0-9]+([.,][0-9]*)?$')
            THEN TO_NUMBER(REPLACE(TRIM(COULOMB), ',', '.'), '999999D999999', 'NLS_NUMERIC_CHARACTERS=''.,''') END AS AH_PERCENT,
       CASE WHEN REGEXP_LIKE(TRIM(COULOMB_WH), '^[0-9]+([.,][0-9]*)?$')
            THEN TO_NUMBER(REPLACE(TRIM(COULOMB_WH), ',', '.'), '999999D999999', 'NLS_NUMERIC_CHARACTERS=''.,''') END AS WH_PERCENT
FROM VAVAVURIR;
