-- Schema of an account book.
CREATE TABLE Sys_Schema_Version (
  version INTEGER NOT NULL
);

CREATE TABLE unit (
  id {{AUTOID}},
  unit_code VARCHAR(20) NOT NULL,
  unit_name VARCHAR(50)
);

CREATE TABLE Sys_user (
  id {{AUTOID}},
  User_name VARCHAR(50) {{NOCASE}} NOT NULL,
  password VARCHAR(255),
  telephone VARCHAR(50),
  email VARCHAR(100),
  User_Group VARCHAR(50),
  Remark VARCHAR(255),
  type INTEGER DEFAULT 1
);
