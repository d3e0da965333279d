-- Seed rows of a new account book.
INSERT INTO Sys_user (User_name, password, User_Group, Remark, type) VALUES ('管理员组', NULL, '0', '系统内置用户组', 0);
INSERT INTO Sys_user (User_name, password, User_Group, Remark, type) VALUES ('总控账户', NULL, '管理员组', '系统内置超级用户', 1);
