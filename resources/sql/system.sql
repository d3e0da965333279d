-- The system database: the list of account books.
CREATE TABLE AccountBook (
  id {{AUTOID}},
  AccountBookName VARCHAR(100) {{NOCASE}} NOT NULL,
  DatabaseName VARCHAR(100),
  FilePath VARCHAR(255),
  description VARCHAR(255),
  version INTEGER,
  Builtdate {{DATETIME}},
  Type INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX ux_AccountBook_name ON AccountBook (AccountBookName);
